#!/usr/bin/env python3
"""Runs one libFuzzer target for a few seconds over seeds made at run time.

  run_fuzz_target.py FUZZER TRELKA SECONDS WORK [--prefix HEX]... [--hex-seeds DIR]...

The seeds are the files of a few small recovery sets that TRELKA creates in
WORK, each put after every --prefix (bytes in hex; none: the files as they
are), and the inputs of every --hex-seeds folder (one hex file each, as
tests/verify/fixtures keeps them). A failure of the target fails the run and
prints the input that caused it in hex, ready to be kept as a fixture.
"""
import argparse
import binascii
import pathlib
import shutil
import subprocess
import sys

# Each run of trelka c makes one set from the files below (in WORK/sets).
SET_COMMANDS = [
    ['/ss512', '/rn2', 'one.pa3', 'a.txt', 'b.bin', 'empty'],
    ['/ss256', '/rn3', '/rf2', '/p2', 'two.pa3', 'a.txt', 'b.bin'],
    ['/ss1024', '/rr20', '/cseeds', 'three.pa3', 'sub', 'a.txt'],
]


def noise(length):
    """Bytes without a pattern that a slice size would repeat; the verify
    fuzz target makes the same (tests/verify/verify_exercise.h)."""
    return bytes((((i * 2654435761) & 0xFFFFFFFF) >> 13) & 0xFF for i in range(length))


def make_sets(trelka, folder):
    """Creates the input files and the sets; returns the sets' files."""
    (folder / 'sub').mkdir(parents=True)
    inputs = {
        'a.txt': b'seed text for the fuzz targets\n' * 40,
        'b.bin': noise(3000),
        'empty': b'',
        'sub/na\u00efve \u00fc.txt': b'x' * 100,
    }
    for name, data in inputs.items():
        (folder / name).write_bytes(data)
    for args in SET_COMMANDS:
        done = subprocess.run([trelka, 'c', *args], cwd=folder, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            sys.exit(f'trelka c {" ".join(args)} failed ({done.returncode}):\n'
                     + done.stdout.decode(errors='replace'))
    made = sorted(p for p in folder.iterdir() if p.is_file() and p.name not in inputs)
    if not made:
        sys.exit('trelka made no recovery files')
    return made


def from_hex(path):
    return binascii.unhexlify(''.join(c for c in path.read_text() if c in '0123456789abcdefABCDEF'))


def make_corpus(folder, set_files, prefixes, hex_folders):
    folder.mkdir()
    for i, prefix in enumerate(prefixes or ['']):
        head = binascii.unhexlify(prefix)
        for path in set_files:
            (folder / f'{i}-{path.name}').write_bytes(head + path.read_bytes())
    for hex_folder in hex_folders:
        for path in sorted(pathlib.Path(hex_folder).glob('*.hex')):
            (folder / f'hex-{path.stem}').write_bytes(from_hex(path))


def print_findings(work):
    for path in sorted(work.glob('*-*')):
        if path.is_file() and path.name.split('-')[0] in ('crash', 'leak', 'timeout', 'oom'):
            data = binascii.hexlify(path.read_bytes()).decode()
            print(f'\n{path.name} in hex:')
            for at in range(0, len(data), 60):
                print(data[at:at + 60])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('fuzzer')
    parser.add_argument('trelka')
    parser.add_argument('seconds', type=int)
    parser.add_argument('work', type=pathlib.Path)
    parser.add_argument('--prefix', action='append', default=[])
    parser.add_argument('--hex-seeds', action='append', default=[])
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    set_files = make_sets(args.trelka, args.work / 'sets')
    corpus = args.work / 'corpus'
    make_corpus(corpus, set_files, args.prefix, args.hex_seeds)
    # A single input that runs for a minute is a fault too.
    command = [args.fuzzer, f'-max_total_time={args.seconds}', '-timeout=60',
               f'-artifact_prefix={args.work}/', '-print_final_stats=1', str(corpus)]
    print(' '.join(command), flush=True)
    status = subprocess.run(command, stdin=subprocess.DEVNULL).returncode
    if status != 0:
        print_findings(args.work)
        sys.exit(f'{pathlib.Path(args.fuzzer).name} failed ({status})')


if __name__ == '__main__':
    main()
