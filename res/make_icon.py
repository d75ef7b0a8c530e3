#!/usr/bin/env python3
"""Draws the program icon, a generic application window (white client area
under a blue title bar with three caption buttons, the rightmost red), as
res/app.ico (eight DIB images: 32/16 px at 4 bpp, 48/32/16 px at 8 and 32 bpp)
and as PNGs for the Linux desktop (res/icons/mpdemo-SIZE.png).

Run it after changing the picture: python3 res/make_icon.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# (size, bits per pixel) in the order the icon group lists them.
# The hicolor theme sizes of the PNGs for the Linux desktop.
HICOLOR_SIZES = (16, 24, 32, 48, 64, 128, 256)

IMAGES = [(32, 4), (16, 4), (48, 8), (32, 8), (16, 8), (48, 32), (32, 32), (16, 32)]

# The 16 standard colours of 4-bit icons; the picture uses only these.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
FRAME, TITLE, CLIENT, BUTTON, CLOSE = (128, 128, 128), (0, 0, 128), (255, 255, 255), \
    (192, 192, 192), (255, 0, 0)


def picture(size):
    """Rows of RGB tuples, None where the icon is transparent."""
    top = size // 8                      # transparent band above the window
    bottom = size - 1 - size // 16
    title_rows = max(3, size * 5 // 16)
    rows = [[None] * size for _ in range(size)]
    for y in range(top, bottom + 1):
        for x in range(size):
            edge = y in (top, bottom) or x in (0, size - 1)
            rows[y][x] = FRAME if edge else TITLE if y < top + title_rows else CLIENT
    button = max(2, title_rows // 2)
    gap = max(1, size // 16)
    y0 = top + 1 + (title_rows - 1 - button) // 2
    right = size - 2 - gap
    for index, colour in enumerate((CLOSE, BUTTON, BUTTON)):
        x1 = right - index * (button + gap)
        for y in range(y0, y0 + button):
            for x in range(x1 - button + 1, x1 + 1):
                rows[y][x] = colour
    return rows


def row_bytes(bits):
    return (bits + 31) // 32 * 4


def dib(size, bpp):
    rows = picture(size)
    palette = VGA if bpp == 4 else VGA + [(0, 0, 0)] * (256 - 16) if bpp == 8 else []
    colour_table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    image = b""
    mask = b""
    for row in reversed(rows):           # bottom-up
        if bpp == 32:
            line = b"".join(struct.pack("<BBBB", p[2], p[1], p[0], 255) if p else b"\0\0\0\0"
                            for p in row)
        else:
            indices = [palette.index(p) if p else 0 for p in row]
            if bpp == 8:
                line = bytes(indices)
            else:
                line = bytes(indices[i] << 4 | indices[i + 1] for i in range(0, size, 2))
        image += line.ljust(row_bytes(size * bpp), b"\0")
        bits = "".join("1" if p is None else "0" for p in row)
        line = int(bits, 2).to_bytes(size // 8, "big")
        mask += line.ljust(row_bytes(size), b"\0")
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bpp, 0,
                         len(image) + len(mask), 0, 0, 0, 0)
    return header + colour_table + image + mask


def ico():
    blobs = [dib(size, bpp) for size, bpp in IMAGES]
    offset = 6 + 16 * len(IMAGES)
    directory = struct.pack("<HHH", 0, 1, len(IMAGES))
    for (size, bpp), blob in zip(IMAGES, blobs):
        directory += struct.pack("<BBBBHHII", size, size, 16 if bpp == 4 else 0, 0, 1, bpp,
                                 len(blob), offset)
        offset += len(blob)
    return directory + b"".join(blobs)


def png(size):
    raw = b""
    for row in picture(size):
        raw += b"\0" + b"".join(bytes(p) + b"\xff" if p else b"\0\0\0\0" for p in row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + \
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    with open(os.path.join(HERE, "app.ico"), "wb") as out:
        out.write(ico())
    os.makedirs(os.path.join(HERE, "icons"), exist_ok=True)
    for size in HICOLOR_SIZES:
        with open(os.path.join(HERE, "icons", f"mpdemo-{size}.png"), "wb") as out:
            out.write(png(size))


if __name__ == "__main__":
    main()
