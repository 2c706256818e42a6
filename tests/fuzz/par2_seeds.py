#!/usr/bin/env python3
"""Writes the seeds of par2_read_fuzz, one hex file each, into a folder:

  par2_seeds.py FOLDER

the files of a small set that Debian's par2 makes (when it is installed),
and a file of hand-built packets of every type, those par2 does not write
among them.
"""
import binascii
import hashlib
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile

PAR2 = '/usr/bin/par2'


def packet(set_id, name, body):
    body += b'\0' * (-len(body) % 4)
    rest = set_id + b'PAR 2.0\0' + name.ljust(8, b'\0') + body
    return (b'PAR2\0PKT' + struct.pack('<Q', 64 + len(body)) + hashlib.md5(rest).digest() + rest)


def hand_built():
    content = b'hand-built input file\n'
    head_md5 = hashlib.md5(content).digest()
    name = b'dir/hand.txt'
    file_id = hashlib.md5(head_md5 + struct.pack('<Q', len(content)) + name).digest()
    main = struct.pack('<QI', 16, 1) + file_id + bytes(range(16))
    set_id = hashlib.md5(main).digest()
    slices = b''
    for at in range(0, len(content), 16):
        piece = content[at:at + 16].ljust(16, b'\0')
        slices += hashlib.md5(piece).digest() + struct.pack('<I', binascii.crc32(piece))
    comment = b'a comment'
    return b''.join([
        packet(set_id, b'Main', main),
        packet(set_id, b'FileDesc', file_id + hashlib.md5(content).digest() + head_md5
               + struct.pack('<Q', len(content)) + name),
        packet(set_id, b'IFSC', file_id + slices),
        packet(set_id, b'RecvSlic', struct.pack('<I', 3) + bytes(16)),
        packet(set_id, b'Creator', b'par2_seeds.py'),
        packet(set_id, b'UniFileN', file_id + 'dir/h\u00e4nd.txt'.encode('utf-16-le')),
        packet(set_id, b'CommASCI', comment),
        packet(set_id, b'CommUni', hashlib.md5(comment).digest() + 'a c\u00f6mment'.encode('utf-16-le')),
        packet(set_id, b'FileSlic', file_id + struct.pack('<Q', 0) + content[:16]),
        packet(set_id, b'RFSC', file_id + bytes(16) + struct.pack('<II', 0, 3)),
        packet(set_id, b'PkdMain', struct.pack('<QQI', 4, 16, 1) + file_id),
        packet(set_id, b'PkdRecvS', struct.pack('<I', 1) + bytes(16)),
    ])


def par2_made(work):
    (work / 'a.txt').write_bytes(b'seed text for the par2 reader fuzz target, two files\n')
    (work / 'b.txt').write_bytes(b'second\n')
    subprocess.run([PAR2, 'create', '-q', '-q', '-s32', '-c2', '-n1', 's.par2', 'a.txt', 'b.txt'],
                   cwd=work, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return {p.name: p.read_bytes() for p in sorted(work.glob('*.par2'))}


def main():
    folder = pathlib.Path(sys.argv[1])
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    seeds = {'hand-built': hand_built()}
    if pathlib.Path(PAR2).exists():
        with tempfile.TemporaryDirectory() as work:
            seeds.update(par2_made(pathlib.Path(work)))
    for name, data in seeds.items():
        (folder / (name + '.hex')).write_text(binascii.hexlify(data).decode() + '\n')


if __name__ == '__main__':
    main()
