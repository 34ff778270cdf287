#!/usr/bin/env python3
"""Makes a first version of the glyph source of TRAZO.FNT from a bitmap font.

This was run once to start data/font/TRAZO.txt from Terminus (Debian package
xfonts-terminus); the glyph source has been edited by hand since, so the
build never runs this and running it again overwrites those edits.

    python3 tools/glyphconv.py /usr/share/fonts/X11/misc/ter-u14b_unicode.pcf.gz \
        > data/font/TRAZO.txt

It reads a PCF file (gzip-compressed or not), takes for each code 32 to 255
of code page 437 the glyph of its Unicode character, and lays every glyph on
a common cell: all glyphs keep the cell's rows from the top down to the last
row that any glyph of the font inks, so that letters line up when drawn with
their top row on the same y. Horizontally a glyph is trimmed to its ink plus
one column of spacing on the right; blank glyphs get a fixed width. The box
drawing, shade and block characters keep the full cell width without spacing
so that they join, and one row more than the cell when the cell has fewer
than 15, so that they join from line to line as well.
"""

import gzip
import struct
import sys

# Code page 437, codes 128 to 255.
CP437_HIGH = (
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"
)

PCF_PROPERTIES = 1
PCF_ACCELERATORS = 2
PCF_METRICS = 4
PCF_BITMAPS = 8
PCF_BDF_ENCODINGS = 32
PCF_BDF_ACCELERATORS = 256

BLANK_WIDTH = 4
TOP_ROWS_ADDED = 0  # blank rows put above the source cell


def unicode_of(code):
    if code == 127:
        return "\u2302"  # the house of code page 437
    if code < 128:
        return chr(code)
    return CP437_HIGH[code - 128]


def keeps_full_width(code):
    # shades, box drawing and blocks
    return 176 <= code <= 223


class Reader:
    def __init__(self, data, offset, fmt):
        self.data = data
        self.pos = offset
        self.big = bool(fmt & 4)

    def take(self, kind):
        order = ">" if self.big else "<"
        size = struct.calcsize(kind)
        value = struct.unpack(order + kind, self.data[self.pos:self.pos + size])[0]
        self.pos += size
        return value


def read_pcf(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:4] != b"\x01fcp":
        sys.exit("glyphconv: %s is not a PCF font" % path)
    count = struct.unpack("<I", data[4:8])[0]
    tables = {}
    for i in range(count):
        kind, fmt, size, offset = struct.unpack("<IIII", data[8 + 16 * i:24 + 16 * i])
        tables[kind] = (fmt, offset)

    def table(kind):
        fmt, offset = tables[kind]
        fmt = struct.unpack("<I", data[offset:offset + 4])[0]
        return fmt, Reader(data, offset + 4, fmt)

    # font ascent and descent
    accel = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in tables else PCF_ACCELERATORS
    fmt, r = table(accel)
    r.pos += 8  # eight flag bytes: overlap, constant metrics, ..., draw direction, padding
    ascent = r.take("i")
    descent = r.take("i")

    fmt, r = table(PCF_METRICS)
    metrics = []
    if fmt & 0x100:
        n = r.take("H")
        for _ in range(n):
            lb, rb, w, a, d = (r.take("B") - 0x80 for _ in range(5))
            metrics.append((lb, rb, w, a, d))
    else:
        n = r.take("I")
        for _ in range(n):
            lb, rb, w, a, d, _attr = (r.take("h") for _ in range(6))
            metrics.append((lb, rb, w, a, d))

    fmt, r = table(PCF_BITMAPS)
    n = r.take("I")
    offsets = [r.take("I") for _ in range(n)]
    sizes = [r.take("I") for _ in range(4)]
    base = r.pos
    pad = 1 << (fmt & 3)
    msb_bit = bool(fmt & 8)

    fmt, r = table(PCF_BDF_ENCODINGS)
    min2 = r.take("h")
    max2 = r.take("h")
    min1 = r.take("h")
    max1 = r.take("h")
    r.take("h")  # default char
    cols = max2 - min2 + 1
    indices = [r.take("H") for _ in range(cols * (max1 - min1 + 1))]

    def glyph_index(ch):
        b1, b2 = ch >> 8, ch & 0xFF
        if not (min1 <= b1 <= max1 and min2 <= b2 <= max2):
            return None
        i = indices[(b1 - min1) * cols + (b2 - min2)]
        return None if i == 0xFFFF else i

    def glyph(ch):
        """The glyph as (advance, rows) on the cell ascent + descent high,
        each row a list of 0/1 of the advance width, or None."""
        i = glyph_index(ch)
        if i is None:
            return None
        lb, rb, w, a, d = metrics[i]
        gw = rb - lb
        stride = ((gw + 7) // 8 + pad - 1) // pad * pad
        cell = [[0] * max(w, rb) for _ in range(ascent + descent)]
        for y in range(a + d):
            row_at = base + offsets[i] + y * stride
            cy = ascent - a + y
            for x in range(gw):
                byte = data[row_at + x // 8]
                bit = (byte >> (7 - x % 8)) & 1 if msb_bit else (byte >> (x % 8)) & 1
                cx = lb + x
                if bit and 0 <= cy < len(cell) and 0 <= cx < len(cell[0]):
                    cell[cy][cx] = 1
        return w, cell

    return ascent, descent, glyph


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: glyphconv.py FONT.pcf[.gz] > TRAZO.txt")
    path = sys.argv[1]
    ascent, descent, glyph = read_pcf(path)
    cells = {}
    for code in range(32, 256):
        g = glyph(ord(unicode_of(code)))
        if g is None:
            sys.stderr.write("glyphconv: no glyph for code %d (U+%04X), left blank\n"
                             % (code, ord(unicode_of(code))))
            g = (BLANK_WIDTH, [[0] * BLANK_WIDTH for _ in range(ascent + descent)])
        cells[code] = g

    height = ascent + descent + TOP_ROWS_ADDED
    if height > 15:
        sys.exit("glyphconv: the cell is %d rows high, more than 15" % height)

    out = sys.stdout
    out.write("; Glyphs of TRAZO.FNT, codes 32 to 255 of code page 437.\n")
    out.write("; First made by tools/glyphconv.py from %s\n" % path.rsplit("/", 1)[-1])
    out.write("; (Terminus Font, SIL Open Font License 1.1: see LICENSE-Terminus.txt).\n")
    out.write(";\n")
    out.write("; Each glyph: a line 'glyph CODE CHARACTER', then one line per pixel row,\n")
    out.write("; top row first, one character per pixel: '#' ink, '.' background.\n")
    out.write("; Rows of a glyph have the same length (its width, the pen advance);\n")
    out.write("; a glyph has 1 to 15 rows. Every glyph starts at the top of the common\n")
    out.write("; cell, so that text drawn on one y lines up. Lines starting with ';'\n")
    out.write("; and empty lines are ignored.\n")
    for code in range(32, 256):
        w, cell = cells[code]
        rows = [[0] * len(cell[0]) for _ in range(TOP_ROWS_ADDED)] + cell
        if keeps_full_width(code):
            rows = [r[:w] for r in rows]
            if len(rows) < 15:
                # one more row so that lines join across the 15-pixel line
                # step: shades repeat their pattern, lines run on
                rows.append(list(rows[len(rows) - 4] if code <= 178 else rows[-1]))
        else:
            ink = [x for x in range(len(rows[0])) if any(r[x] for r in rows)]
            if ink:
                rows = [r[ink[0]:ink[-1] + 1] + [0] for r in rows]
            else:
                rows = [[0] * BLANK_WIDTH for _ in rows]
        ch = unicode_of(code)
        name = ch if ch.isprintable() and not ch.isspace() else "U+%04X" % ord(ch)
        out.write("\nglyph %d %s\n" % (code, name))
        for r in rows:
            out.write("".join("#" if p else "." for p in r) + "\n")


if __name__ == "__main__":
    main()
