#!/usr/bin/env python3
"""The web app's icons from the program's Windows icon.

    mkwebicons.py KORVADEN.ICO OUTDIR

writes OUTDIR/icon-192.png and OUTDIR/icon-512.png: the icon's largest
32-bit picture scaled up by the largest whole step that fits (every pixel a
square of pixels, no smoothing), centred on a transparent square. Only the
standard library (zlib) is used.
"""
import os
import struct
import sys
import zlib

SIZES = (192, 512)


class IconError(Exception):
    pass


def read_icon(data):
    """The largest 32-bit BMP picture of an .ICO as (width, rows of RGBA)."""
    if len(data) < 6:
        raise IconError("too short for an icon")
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        raise IconError("not an icon")
    best = None
    for i in range(count):
        at = 6 + 16 * i
        if at + 16 > len(data):
            raise IconError("the icon's directory is cut off")
        w, h, _, _, _, bpp, length, offset = struct.unpack_from("<BBBBHHII", data, at)
        w, h = w or 256, h or 256
        if offset + length > len(data) or length < 40:
            raise IconError("picture %d lies outside the file" % i)
        if best is None or w * h > best[0] * best[1]:
            best = (w, h, offset, length)
    w, h, offset, length = best
    header_size, bw, bh, planes, bpp = struct.unpack_from("<IiiHH", data, offset)
    if data[offset:offset + 8] == b"\x89PNG\r\n\x1a\n":
        raise IconError("PNG pictures inside an icon are not read")
    if header_size < 40 or bw != w or bh != 2 * h or planes != 1 or bpp != 32:
        raise IconError("only 32-bit pictures are read")
    pixels = offset + header_size
    mask = pixels + 4 * w * h
    mask_row = (w + 31) // 32 * 4
    if mask + mask_row * h > offset + length:
        raise IconError("the picture is cut off")
    rows = []
    for y in range(h):
        src = h - 1 - y  # rows are stored bottom up
        row = bytearray()
        for x in range(w):
            b, g, r, a = data[pixels + 4 * (src * w + x):pixels + 4 * (src * w + x) + 4]
            transparent = data[mask + src * mask_row + x // 8] & (0x80 >> (x % 8))
            row += bytes((r, g, b, 0 if transparent else a))
        rows.append(bytes(row))
    return w, rows


def scale(width, rows, size):
    """rows (width x len(rows) RGBA) scaled by whole steps, centred in size x size."""
    step = min(size // width, size // len(rows))
    if step < 1:
        raise IconError("the icon is larger than %d pixels" % size)
    left = (size - width * step) // 2
    top = (size - len(rows) * step) // 2
    empty = bytes(4 * size)
    out = [empty] * top
    for row in rows:
        line = bytearray(4 * left)
        for x in range(width):
            line += row[4 * x:4 * x + 4] * step
        line += bytes(4 * (size - left - width * step))
        out += [bytes(line)] * step
    out += [empty] * (size - len(out))
    return out


def png(size, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_whole(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: mkwebicons.py KORVADEN.ICO OUTDIR\n")
        return 2
    try:
        with open(argv[1], "rb") as f:
            width, rows = read_icon(f.read())
        for size in SIZES:
            write_whole(os.path.join(argv[2], "icon-%d.png" % size), png(size, scale(width, rows, size)))
    except (OSError, IconError) as e:
        sys.stderr.write("mkwebicons: %s: %s\n" % (argv[1], e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
