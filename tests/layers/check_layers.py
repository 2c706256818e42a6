#!/usr/bin/env python3
"""Fails when a module's source includes a header of a module it does not link.

Arguments: the link graph that trelka_write_link_graph wrote, and the source
root. A header "x/name.h" belongs to the library built from folder x of the
source root; a file of folder y may include it only when y's library is x's
or links it, directly or through other libraries.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]+"', re.MULTILINE)


def read_graph(path):
    folders, links = {}, {}
    with open(path, encoding="utf-8") as graph:
        for line in graph:
            if not line.strip():
                continue
            library, folder, linked = line.rstrip("\n").split("|")
            folders[os.path.basename(folder)] = library
            links[library] = [name for name in linked.split(";") if name]
    return folders, links


def reachable(library, links):
    seen, todo = {library}, [library]
    while todo:
        for name in links.get(todo.pop(), []):
            if name not in seen:
                seen.add(name)
                todo.append(name)
    return seen


def main(graph_path, source_root):
    folders, links = read_graph(graph_path)
    faults = []
    for folder, library in sorted(folders.items()):
        allowed = reachable(library, links)
        top = os.path.join(source_root, folder)
        for directory, _, names in os.walk(top):
            for name in sorted(names):
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    text = source.read()
                for included in INCLUDE.findall(text):
                    owner = folders.get(included)
                    if owner is not None and owner not in allowed:
                        faults.append(f"{os.path.relpath(path, source_root)} includes a header of "
                                      f"{owner}, which {library} does not link")
    for fault in faults:
        print(fault)
    if not folders:
        print("no libraries in the link graph")
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
