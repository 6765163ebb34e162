#!/usr/bin/env python3
"""Writes the CP932 <-> Unicode table of the program's texts as C++.

usage: make_cp932_table.py OUTPUT.cpp [AS_MADE.cpp]

The mapping is Python's own cp932 codec. Decoding gives each Shift-JIS code its
character; encoding takes the codec's choice where several codes decode to the
same character, and also the few characters the codec encodes without decoding
to them (the JIS forms of the wave dash, minus sign and the like).

The table is stored small, for the browser page downloads it: the codes that
decode as runs of consecutive codes, their characters as two byte planes (high
bytes, then low bytes), and for encoding only where the codec's choice is not
the lowest code that decodes to the character. The program unpacks it once
(cp932_codes.cpp). AS_MADE.cpp, for the tests, gets both tables whole.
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


def code_runs(decoded):
    runs = []
    for code, _ in decoded:
        if runs and runs[-1][0] + runs[-1][1] == code:
            runs[-1][1] += 1
        else:
            runs.append([code, 1])
    return runs


def encode_choices(decoded, encoded):
    lowest = {}
    for code, u in decoded:
        lowest.setdefault(u, code)
    return [(u, code) for u, code in encoded if lowest.get(u) != code]


def pair_lines(name, pairs):
    lines = [f'const size_t {name}Count = {len(pairs)};', f'const CodePair {name}[] = {{']
    for i in range(0, len(pairs), 8):
        lines.append('  ' + ' '.join(f'{{0x{a:04x},0x{b:04x}}},' for a, b in pairs[i:i + 8]))
    return lines + ['};', '']


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    decoded = decode_pairs()
    encoded = encode_pairs(decoded)
    if any(u not in {e for e, _ in encoded} for _, u in decoded):
        raise SystemExit('a decoded character does not encode')
    characters = [u for _, u in decoded]
    out = ['// Made by tools/make_cp932_table.py from Python\'s cp932 codec. Do not edit.',
           '#include "machine/cp932_table_inside.h"', '', 'namespace machine {', '']
    runs = code_runs(decoded)
    out += [f'const size_t Cp932DecodedRunCount = {len(runs)};', 'const CodeRun Cp932DecodedRuns[] = {']
    out += ['  ' + ' '.join(f'{{0x{a:04x},{n}}},' for a, n in runs[i:i + 8]) for i in range(0, len(runs), 8)]
    out += ['};', '', f'const size_t Cp932DecodeCount = {len(decoded)};']
    for name, shift in (('High', 8), ('Low', 0)):
        plane = [(u >> shift) & 0xFF for u in characters]
        out.append(f'const uint8_t Cp932Decoded{name}Bytes[] = {{')
        out += ['  ' + ','.join(f'0x{v:02x}' for v in plane[i:i + 32]) + ',' for i in range(0, len(plane), 32)]
        out += ['};', '']
    out += pair_lines('Cp932EncodeChoices', encode_choices(decoded, encoded))
    out += ['}  // namespace machine']
    with open(sys.argv[1], 'w', encoding='ascii') as f:
        f.write('\n'.join(out) + '\n')

    if len(sys.argv) == 3:
        whole = ['// Made by tools/make_cp932_table.py: both tables whole, for the tests.',
                 '#include "machine/cp932_table_inside.h"', '', 'namespace machine {', '',
                 'extern const size_t Cp932DecodeAsMadeCount;', 'extern const CodePair Cp932DecodeAsMade[];',
                 'extern const size_t Cp932EncodeAsMadeCount;', 'extern const CodePair Cp932EncodeAsMade[];']
        whole += pair_lines('Cp932DecodeAsMade', decoded) + pair_lines('Cp932EncodeAsMade', encoded)
        whole += ['}  // namespace machine']
        with open(sys.argv[2], 'w', encoding='ascii') as f:
            f.write('\n'.join(whole) + '\n')


if __name__ == '__main__':
    main()
