#!/usr/bin/env python3
"""Draws Marlovent's program icon: a strip of film turning into a phone, on a blue tile.

Writes the 48 x 48 picture the window shows (24-bit RGB PNG, ui/resources/marlovent.png) and
the same design as a scalable SVG (ui/resources/marlovent.svg), from which the build renders
the desktop's icon sizes. Run once after changing the design; both files are kept.

Usage: make-icon.py [PNG [SVG]]"""
import struct
import sys
import zlib

SIZE, SCALE = 48, 4  # drawn four times larger, then averaged down for smooth edges
N = SIZE * SCALE
BACKGROUND = (192, 192, 192)  # the window's silver, behind the tile's rounded corners


def inside_round_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x < right and top <= y < bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    u, v = x / SCALE, y / SCALE  # in icon pixels
    if not inside_round_rect(u, v, 1, 1, 47, 47, 8):
        return BACKGROUND
    shade = v / 48
    tile = (int(52 - 28 * shade), int(118 - 50 * shade), int(196 - 80 * shade))
    # The film strip: dark band with white sprocket holes along both edges.
    if 5 <= u < 22 and 13 <= v < 35:
        if (7 <= u < 20) and (17 <= v < 31):
            return (250, 186, 72)  # a frame of the film
        if (u - 5) % 4 < 2 and (14 <= v < 16 or 32 <= v < 34):
            return (245, 245, 245)
        return (34, 34, 40)
    # The arrow from film to phone.
    if 22 <= u < 28 and abs(v - 24) <= (28 - u) * 0.8 and u >= 24:
        return (255, 255, 255)
    if 21 <= u < 24 and 23 <= v < 25:
        return (255, 255, 255)
    # The phone: white body, orange screen, one key.
    if inside_round_rect(u, v, 29, 8, 43, 41, 3):
        if 31 <= u < 41 and 11 <= v < 32:
            return (250, 186, 72)
        if (u - 36) ** 2 + (v - 36.5) ** 2 <= 4:
            return (120, 130, 150)
        return (248, 248, 248)
    return tile


def main(path):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter type: none
        for px in range(SIZE):
            total = [0, 0, 0]
            for sy in range(SCALE):
                for sx in range(SCALE):
                    c = colour_at(px * SCALE + sx + 0.5, py * SCALE + sy + 0.5)
                    total = [t + ci for t, ci in zip(total, c)]
            row += bytes(t // (SCALE * SCALE) for t in total)
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)  # 8 bits, RGB
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def hex_colour(colour):
    return "#%02x%02x%02x" % colour


def write_svg(path):
    """The shapes of colour_at, in the same 48-unit grid, on a transparent ground."""
    tile_top, tile_bottom = (52, 118, 196), (24, 68, 116)
    film, frame, hole, white = (34, 34, 40), (250, 186, 72), (245, 245, 245), (255, 255, 255)
    phone, key = (248, 248, 248), (120, 130, 150)
    holes = "".join(
        '<rect x="%d" y="%d" width="%d" height="2"/>' % (x, y, min(2, 22 - x))
        for y in (14, 32) for x in range(5, 22, 4))
    svg = f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
  <title>Marlovent</title>
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="48" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="{hex_colour(tile_top)}"/>
      <stop offset="1" stop-color="{hex_colour(tile_bottom)}"/>
    </linearGradient>
  </defs>
  <rect x="1" y="1" width="46" height="46" rx="8" fill="url(#tile)"/>
  <g fill="{hex_colour(white)}">
    <rect x="22" y="23" width="2" height="2"/>
    <polygon points="24,20.8 28,24 24,27.2"/>
  </g>
  <rect x="5" y="13" width="17" height="22" fill="{hex_colour(film)}"/>
  <g fill="{hex_colour(hole)}">{holes}</g>
  <rect x="7" y="17" width="13" height="14" fill="{hex_colour(frame)}"/>
  <rect x="29" y="8" width="14" height="33" rx="3" fill="{hex_colour(phone)}"/>
  <rect x="31" y="11" width="10" height="21" fill="{hex_colour(frame)}"/>
  <circle cx="36" cy="36.5" r="2" fill="{hex_colour(key)}"/>
</svg>
"""
    with open(path, "w") as out:
        out.write(svg)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "ui/resources/marlovent.png")
    write_svg(sys.argv[2] if len(sys.argv) > 2 else "ui/resources/marlovent.svg")
