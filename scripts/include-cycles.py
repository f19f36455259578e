#!/usr/bin/env python3
"""Lists the include cycles of KavriStudio/: folders that include one another, directly or round a
circle, and files that do. Exits 1 when there is any.

    python3 scripts/include-cycles.py [KavriStudio-folder]

A folder is Platform/<Module>, Views/<Area> or a top folder (Model, Store, ...). Includes are the
quoted ones that name a file of the tree, from the including file's folder or from KavriStudio/.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def folder_of(rel):
    parts = rel.split('/')
    if parts[0] in ('Platform', 'Views') and len(parts) > 2:
        return parts[0] + '/' + parts[1]
    return parts[0] if len(parts) > 1 else ''


def read_graph(src):
    files = set()
    for top, _, names in os.walk(src):
        for name in names:
            if name.endswith(('.hpp', '.cpp', '.h')):
                files.add(os.path.relpath(os.path.join(top, name), src))
    graph = {}
    for rel in files:
        with open(os.path.join(src, rel), encoding='utf-8', errors='replace') as f:
            text = f.read()
        targets = set()
        for name in INCLUDE.findall(text):
            for candidate in (os.path.normpath(os.path.join(os.path.dirname(rel), name)),
                              os.path.normpath(name)):
                if candidate in files:
                    targets.add(candidate)
                    break
        graph[rel] = targets
    return graph


def strongly_connected(graph):
    """Tarjan's components of more than one node, each sorted, iteratively (no recursion limit)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return sorted(found)


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'KavriStudio')
    graph = read_graph(os.path.normpath(src))
    folders = {}
    for rel, targets in graph.items():
        edges = folders.setdefault(folder_of(rel), set())
        edges.update(folder_of(t) for t in targets if folder_of(t) != folder_of(rel))
    folder_cycles = strongly_connected(folders)
    file_cycles = strongly_connected(graph)
    print(f'folders in include cycles: {sum(len(c) for c in folder_cycles)}')
    for cycle in folder_cycles:
        print('  ' + ' <-> '.join(cycle))
    print(f'files in include cycles: {sum(len(c) for c in file_cycles)}')
    for cycle in file_cycles:
        print('  ' + ' <-> '.join(cycle))
    return 1 if folder_cycles or file_cycles else 0


if __name__ == '__main__':
    sys.exit(main())
