#!/usr/bin/env python3
"""Finds circles of includes between the files of the tree, and fails when there is one.

A file and its header are one node (runtime/errors.h and runtime/errors.cpp are runtime/errors),
since a circle through a header and its implementation is as much a knot as one between headers:
runtime/errors.cpp including runtime/statements.h, which includes runtime/strings.h, whose
runtime/strings.cpp includes runtime/errors.h, ties the three together. Includes are the quoted
ones, named from the root of the tree ("runtime/errors.h") or beside the file."""
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def node(path):
    return os.path.splitext(path)[0]


def include_graph(files):
    known = set(files)
    edges = {}
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
            target = name if name in known else beside if beside in known else None
            if target is not None and node(target) != node(path):
                edges.setdefault(node(path), set()).add(node(target))
    return edges


def circles(edges):
    """The strongly connected groups of more than one node (Tarjan's algorithm, without
    recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            v, successors = work[-1]
            w = next(successors, None)
            if w is not None:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(edges.get(w, ())))))
                elif w in on_stack:
                    low[v] = min(low[v], index[w])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                group = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    group.append(w)
                    if w == v:
                        break
                if len(group) > 1:
                    found.append(sorted(group))
    return found


def main():
    root = subprocess.check_output(["git", "rev-parse", "--show-toplevel"], text=True).strip()
    os.chdir(root)
    files = subprocess.check_output(["git", "ls-files", "*.cpp", "*.h"], text=True).split()
    edges = include_graph(files)
    found = circles(edges)
    for group in found:
        members = set(group)
        print("include circle: " + ", ".join(group))
        for v in group:
            for w in sorted(edges.get(v, ()) & members):
                print(f"  {v} includes {w}")
    if found:
        return 1
    print(f"no include circle among {len(files)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
