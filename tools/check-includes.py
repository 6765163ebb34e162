#!/usr/bin/env python3
"""Checks that the folders of src/ include each other without a loop, that the
units within each folder (x.h with x.cpp) do too, that the hosts include
nothing of the program: only the machine, other host code and the installed
program's desktop settings, and that a folder's inside headers (x_inside.h)
are included by that folder alone.

Tests and their shared helpers sit above everything and are not counted.
Usage: check-includes.py [-v] [SRC]; -v prints the folders' include graph."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
HOST_MAY_INCLUDE = ("machine", "host", "desktop")
INSIDE_SUFFIX = "_inside.h"


def sources(src):
    for root, _, files in os.walk(src):
        for name in files:
            path = os.path.relpath(os.path.join(root, name), src)
            if not name.endswith((".h", ".cpp")) or name.endswith("_test.cpp"):
                continue
            if path.startswith("test_support" + os.sep):
                continue
            yield path


def folder(path):
    return os.path.dirname(path) or "."


def unit(path):
    return os.path.splitext(path)[0]


def loops(graph):
    """The strongly connected groups of more than one node (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(graph.get(node, ())):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def main():
    arguments = [argument for argument in sys.argv[1:] if argument != "-v"]
    src = arguments[0] if arguments else os.path.join(os.path.dirname(__file__), "..", "src")
    folders, units, problems = {}, {}, []
    for path in sources(src):
        with open(os.path.join(src, path), encoding="utf-8") as file:
            included = INCLUDE.findall(file.read())
        for target in included:
            if not os.path.exists(os.path.join(src, target)):
                continue  # a generated table or a header beside the build
            if folder(target) != folder(path):
                folders.setdefault(folder(path), set()).add(folder(target))
            elif unit(target) != unit(path):
                units.setdefault(unit(path), set()).add(unit(target))
            if path.startswith("host" + os.sep) and target.split("/")[0] not in HOST_MAY_INCLUDE:
                problems.append(f"{path}: a host includes the program's {target}")
            if target.endswith(INSIDE_SUFFIX) and folder(target) != folder(path):
                problems.append(f"{path}: includes {target}, which is for {folder(target)} alone")
    for group in loops(folders):
        problems.append("folders include each other in a loop: " + " ".join(group))
    for group in loops(units):
        problems.append("files include each other in a loop: " + " ".join(group))
    if "-v" in sys.argv:
        for name in sorted(folders):
            print(f"{name} -> {' '.join(sorted(folders[name]))}")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
