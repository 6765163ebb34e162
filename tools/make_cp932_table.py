#!/usr/bin/env python3
"""Writes the CP932 <-> Unicode table of the program's texts as C++.

usage: make_cp932_table.py OUTPUT.cpp

The mapping is Python's own cp932 codec. Decoding gives each Shift-JIS code its
character; encoding takes the codec's choice where several codes decode to the
same character, and also the few characters the codec encodes without decoding
to them (the JIS forms of the wave dash, minus sign and the like).
"""

import sys


def single_byte_codes():
    return [b for b in range(0x100) if not (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC)]


def double_byte_codes():
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            yield lead, trail


def decode_pairs():
    pairs = []
    for b in single_byte_codes():
        pairs.append((b, ord(bytes([b]).decode('cp932'))))
    for lead, trail in double_byte_codes():
        try:
            ch = bytes([lead, trail]).decode('cp932')
        except UnicodeDecodeError:
            continue
        pairs.append(((lead << 8) | trail, ord(ch)))
    return pairs


def encode_pairs(decoded):
    characters = {u for _, u in decoded}
    # Characters of the Shift-JIS world that the codec takes but never gives back.
    characters.update(range(0x00A0, 0x0100))
    characters.update(range(0x2000, 0x2300))
    characters.update(range(0x3000, 0x3100))
    pairs = []
    for u in sorted(characters):
        try:
            code = chr(u).encode('cp932')
        except UnicodeEncodeError:
            continue
        pairs.append((u, int.from_bytes(code, 'big')))
    return pairs


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    decoded = decode_pairs()
    encoded = encode_pairs(decoded)
    out = ['// Made by tools/make_cp932_table.py from Python\'s cp932 codec. Do not edit.',
           '#include "machine/cp932_table_inside.h"', '', 'namespace machine {', '',
           f'const size_t Cp932DecodeCount = {len(decoded)};',
           'const CodePair Cp932Decode[] = {']
    for i in range(0, len(decoded), 8):
        out.append('  ' + ' '.join(f'{{0x{s:04x},0x{u:04x}}},' for s, u in decoded[i:i + 8]))
    out += ['};', '', f'const size_t Cp932EncodeCount = {len(encoded)};',
            'const CodePair Cp932Encode[] = {']
    for i in range(0, len(encoded), 8):
        out.append('  ' + ' '.join(f'{{0x{u:04x},0x{s:04x}}},' for u, s in encoded[i:i + 8]))
    out += ['};', '', '}  // namespace machine']
    with open(sys.argv[1], 'w', encoding='ascii') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
