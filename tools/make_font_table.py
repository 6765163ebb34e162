#!/usr/bin/env python3
"""Turns the Shinonome 16-dot PCF fonts into the character layer's C++ font table.

usage: make_font_table.py HALF_WIDTH.pcf.gz FULL_WIDTH.pcf.gz OUTPUT.cpp [AS_DRAWN.cpp]

The half-width font (8 x 16, JIS X 0201) is indexed by its byte, the full-width
font (16 x 16, JIS X 0208) by JIS row and cell. Every glyph is placed on the
16-row cell at the font's baseline; a code the font lacks stays blank.

The full-width glyphs are stored as two planes, the left eight dots of every
row of every glyph and then the right eight, which compress by a sixth better
than the rows as they are drawn (the browser page downloads the table); the
program joins them once at start (font.cpp). AS_DRAWN.cpp, for the tests, gets
the rows as drawn, to check the joined table against.
"""

import gzip
import struct
import sys

PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8

PCF_COMPRESSED_METRICS = 0x100
PCF_BYTE_MASK = 1 << 2  # set: most significant byte first
PCF_BIT_MASK = 1 << 3   # set: most significant bit first

CELL_HEIGHT = 16


class Table:
    """One table of a PCF file, read in the byte order its format names."""

    def __init__(self, data, offset):
        self.data = data
        self.format = struct.unpack_from('<i', data, offset)[0]
        self.pos = offset + 4
        self.order = '>' if self.format & PCF_BYTE_MASK else '<'

    def read(self, kind):
        value = struct.unpack_from(self.order + kind, self.data, self.pos)[0]
        self.pos += struct.calcsize(kind)
        return value

    def read_byte(self):
        value = self.data[self.pos]
        self.pos += 1
        return value


class PcfFont:
    def __init__(self, path):
        with gzip.open(path, 'rb') as f:
            data = f.read()
        if data[:4] != b'\x01fcp':
            raise SystemExit(f'{path}: not a PCF font')
        count = struct.unpack_from('<i', data, 4)[0]
        self.data = data
        self.tables = {}
        for i in range(count):
            kind, _fmt, _size, offset = struct.unpack_from('<4i', data, 8 + 16 * i)
            self.tables[kind] = offset
        self.ascent = self._read_ascent()
        self.metrics = self._read_metrics()
        self.bitmaps = self._read_bitmaps()
        self.encodings = self._read_encodings()

    def _table(self, kind):
        if kind not in self.tables:
            raise SystemExit(f'PCF table {kind} missing')
        return Table(self.data, self.tables[kind])

    def _read_ascent(self):
        kind = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in self.tables else PCF_ACCELERATORS
        t = self._table(kind)
        t.pos += 8  # seven flags and a padding byte
        return t.read('i')

    def _read_metrics(self):
        t = self._table(PCF_METRICS)
        metrics = []
        if t.format & PCF_COMPRESSED_METRICS:
            for _ in range(t.read('h')):
                left, right, width, ascent, descent = (t.read_byte() - 0x80 for _ in range(5))
                metrics.append((left, right, width, ascent, descent))
        else:
            for _ in range(t.read('i')):
                left, right, width, ascent, descent, _attributes = (t.read('h') for _ in range(6))
                metrics.append((left, right, width, ascent, descent))
        return metrics

    def _read_bitmaps(self):
        t = self._table(PCF_BITMAPS)
        count = t.read('i')
        offsets = [t.read('i') for _ in range(count)]
        sizes = [t.read('i') for _ in range(4)]
        pad = 1 << (t.format & 3)
        start = t.pos
        data = self.data[start:start + sizes[t.format & 3]]
        msb_bits = bool(t.format & PCF_BIT_MASK)
        glyphs = []
        for index, offset in enumerate(offsets):
            left, right, _width, ascent, descent = self.metrics[index]
            width = right - left
            stride = (width + 7) // 8
            stride = (stride + pad - 1) // pad * pad
            rows = []
            for r in range(ascent + descent):
                row_bytes = data[offset + r * stride: offset + (r + 1) * stride]
                bits = []
                for b in row_bytes:
                    if not msb_bits:
                        b = int(f'{b:08b}'[::-1], 2)
                    bits.extend((b >> (7 - k)) & 1 for k in range(8))
                rows.append(bits[:width])
            glyphs.append((left, ascent, rows))
        return glyphs

    def _read_encodings(self):
        t = self._table(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, _default = (t.read('h') for _ in range(5))
        encodings = {}
        for byte1 in range(min1, max1 + 1):
            for byte2 in range(min2, max2 + 1):
                index = t.read('H')
                if index != 0xFFFF:
                    encodings[(byte1 << 8) | byte2] = index
        return encodings

    def cell_rows(self, code, cell_width):
        """The glyph of `code` as CELL_HEIGHT row masks, bit cell_width-1 leftmost."""
        if code not in self.encodings:
            return None
        left, ascent, rows = self.bitmaps[self.encodings[code]]
        cell = [0] * CELL_HEIGHT
        top = self.ascent - ascent
        for r, bits in enumerate(rows):
            y = top + r
            if not 0 <= y < CELL_HEIGHT:
                continue
            for k, bit in enumerate(bits):
                x = left + k
                if bit and 0 <= x < cell_width:
                    cell[y] |= 1 << (cell_width - 1 - x)
        return cell


def byte_lines(values, per_line=32):
    return ['  ' + ','.join(f'0x{v:02x}' for v in values[i:i + per_line]) + ','
            for i in range(0, len(values), per_line)]


def main():
    if len(sys.argv) not in (4, 5):
        raise SystemExit(__doc__)
    half = PcfFont(sys.argv[1])
    full = PcfFont(sys.argv[2])

    out = ['// Made by tools/make_font_table.py from the Shinonome 16-dot fonts. Do not edit.',
           '#include "machine/font.h"', '', 'namespace machine {', '']

    out.append('const uint8_t HalfWidthGlyphs[256][GlyphHeight] = {')
    for byte in range(256):
        rows = half.cell_rows(byte, 8) or [0] * CELL_HEIGHT
        out.append('  {' + ','.join(f'0x{r:02x}' for r in rows) + '},')
    out.append('};')
    out.append('')

    present = []
    glyphs = []
    for row in range(1, 95):
        for cell in range(1, 95):
            rows = full.cell_rows(((row + 0x20) << 8) | (cell + 0x20), 16)
            present.append(rows is not None)
            glyphs.append(rows or [0] * CELL_HEIGHT)
    out.append('const uint8_t FullWidthGlyphPlanes[2][JisRows * JisCells * GlyphHeight] = {')
    for shift in (8, 0):
        out.append(' {')
        out += byte_lines([(r >> shift) & 0xFF for rows in glyphs for r in rows])
        out.append(' },')
    out.append('};')
    out.append('')

    out.append('const bool FullWidthGlyphPresent[JisRows * JisCells] = {')
    for i in range(0, len(present), 32):
        out.append('  ' + ','.join('1' if p else '0' for p in present[i:i + 32]) + ',')
    out.append('};')
    out += ['', '}  // namespace machine']

    with open(sys.argv[3], 'w', encoding='ascii') as f:
        f.write('\n'.join(out) + '\n')

    if len(sys.argv) == 5:
        drawn = ['// Made by tools/make_font_table.py: the full-width glyphs as drawn, for the tests.',
                 '#include <cstdint>', '', 'namespace machine {', '',
                 'extern const uint16_t FullWidthGlyphsAsDrawn[94 * 94][16];',
                 'const uint16_t FullWidthGlyphsAsDrawn[94 * 94][16] = {']
        drawn += ['  {' + ','.join(f'0x{r:04x}' for r in rows) + '},' for rows in glyphs]
        drawn += ['};', '', '}  // namespace machine']
        with open(sys.argv[4], 'w', encoding='ascii') as f:
            f.write('\n'.join(drawn) + '\n')


if __name__ == '__main__':
    main()
