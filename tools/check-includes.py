#!/usr/bin/env python3
"""Checks that every include from one folder of src/ to another is an edge the
layer file allows (tools/layers.txt: "folder -> folders it may include"), that
neither the folders nor the units within each folder (x.h with x.cpp) include
each other in a loop, and that a folder's inside headers (x_inside.h) are
included by that folder alone.

Tests and their shared helpers sit above everything and are not counted.
Usage: check-includes.py [-v] [SRC [LAYERS]]; -v prints the folders' include
graph in the layer file's words, and the allowed edges no include uses."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LAYERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layers.txt")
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


def read_layers(path):
    """The allowed edges, folder by folder, from lines "folder -> folder ..."."""
    allowed, problems = {}, []
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, arrow, targets = line.partition("->")
            name = name.strip()
            if not arrow or not name or " " in name:
                problems.append(f"{path}:{number}: not a line \"folder -> folders\"")
            elif name in allowed:
                problems.append(f"{path}:{number}: {name} is named twice")
            else:
                allowed[name] = set(targets.split())
    return allowed, problems


def main():
    arguments = [argument for argument in sys.argv[1:] if argument != "-v"]
    src = arguments[0] if arguments else os.path.join(os.path.dirname(__file__), "..", "src")
    allowed, problems = read_layers(arguments[1] if len(arguments) > 1 else LAYERS)
    folders, units = {}, {}
    for path in sources(src):
        with open(os.path.join(src, path), encoding="utf-8") as file:
            included = INCLUDE.findall(file.read())
        for target in included:
            if not os.path.exists(os.path.join(src, target)):
                continue  # a generated table or a header beside the build
            if folder(target) != folder(path):
                folders.setdefault(folder(path), set()).add(folder(target))
                if folder(path) in allowed and folder(target) not in allowed[folder(path)]:
                    problems.append(f"{path}: includes {target}, but {folder(path)} may not include {folder(target)}")
            elif unit(target) != unit(path):
                units.setdefault(unit(path), set()).add(unit(target))
            if target.endswith(INSIDE_SUFFIX) and folder(target) != folder(path):
                problems.append(f"{path}: includes {target}, which is for {folder(target)} alone")
    for name in sorted(set(folders) - set(allowed)):
        problems.append(f"{name} is not in the layer file")
    for group in loops(allowed):
        problems.append("the layer file lets folders include each other in a loop: " + " ".join(group))
    for group in loops(folders):
        problems.append("folders include each other in a loop: " + " ".join(group))
    for group in loops(units):
        problems.append("files include each other in a loop: " + " ".join(group))
    if "-v" in sys.argv:
        for name in sorted(folders):
            print(f"{name} -> {' '.join(sorted(folders[name]))}")
        for name in sorted(allowed):
            unused = allowed[name] - folders.get(name, set())
            if unused:
                print(f"allowed, unused: {name} -> {' '.join(sorted(unused))}")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
