#!/usr/bin/env python3
"""Makes web_host.cpp's tables of the page's input kinds and keys from
src/host/web/page_velkora.js, so that both sides of the WebAssembly boundary
number them alike.

Usage: make_page_numbers.py PAGE_VELKORA_JS OUT_H"""
import re
import sys

# Each table of the script: its name there, and the C++ table and type it makes.
TABLES = (("Kind", "PageInputKinds", "machine::HostInput::Kind"), ("Key", "PageKeys", "machine::HostKey"))


def read_tables(text):
    tables = {}
    for name, body in re.findall(r"^\s*(\w+):\s*\{([^{}\n]*)\}", text, re.M):
        pairs = [(key, int(number)) for key, number in re.findall(r"(\w+):\s*(\d+)", body)]
        if [number for _, number in pairs] != list(range(len(pairs))):
            raise SystemExit(f"{name}: the numbers must run 0, 1, 2, ... in order")
        tables[name] = [key for key, _ in pairs]
    return tables


def main():
    source, out = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as file:
        tables = read_tables(file.read())
    lines = ["// Made by tools/make_page_numbers.py from src/host/web/page_velkora.js.", "#pragma once", "",
             "#include <array>", "", '#include "machine/host.h"', ""]
    for name, table, type_name in TABLES:
        if name not in tables:
            raise SystemExit(f"{source}: no table {name}")
        names = tables[name]
        lines.append(f"constexpr std::array<{type_name}, {len(names)}> {table} = {{")
        lines += [f"    {type_name}::{key}," for key in names]
        lines += ["};", ""]
    with open(out, "w", encoding="utf-8") as file:
        file.write("\n".join(lines))


if __name__ == "__main__":
    main()
