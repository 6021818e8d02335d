#!/usr/bin/env python3
"""Draws the wizard's own pictures: the busy spinner (spinner.gif, 32x32, animated) and the
logo of the maker Velmora (velmora-logo.png, 56x35, and velmora-logo.svg), each also at twice
the size for screens scaled 2x (spinner@2x.gif, velmora-logo@2x.png), and the program's
square icon (tandrel-icon.svg, tandrel-icon-48.png, tandrel-icon-256.png).

Standard library only, so that it runs anywhere: shapes are rasterised with 4x4 supersampling
and written by small PNG and GIF encoders. Run it from this folder and commit the results.
"""
import math
import struct
import zlib

SAMPLES = 4


def coverage(width, height, inside):
    """Fraction of each pixel covered by the shape given as inside(x, y)."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    if inside(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                        hits += 1
            row.append(hits / (SAMPLES * SAMPLES))
        rows.append(row)
    return rows


def in_polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def in_rounded_rect(left, top, right, bottom, radius):
    def inside(x, y):
        if not (left <= x <= right and top <= y <= bottom):
            return False
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def in_circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


# ---- Logo ----

LOGO_W, LOGO_H = 56, 35
BLUE = (0x1E, 0x3F, 0x8C)
ORANGE = (0xF2, 0x8C, 0x28)
WHITE = (0xFF, 0xFF, 0xFF)
# The "V" of Velmora as a chevron, and an orange spark at its upper right.
BADGE = (1, 1, 55, 34, 7)
CHEVRON = [(13, 7), (20.5, 7), (28, 22), (35.5, 7), (43, 7), (31.5, 29), (24.5, 29)]
SPARK = (45.5, 9.5, 3.2)


def write_png(path, width, height, layers):
    """Writes shapes, each (inside(x, y), colour), painted over each other on a transparent ground."""
    covers = [(coverage(width, height, inside), colour) for inside, colour in layers]
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none
        for x in range(width):
            r = g = b = a = 0.0
            for cover, colour in covers:
                c = cover[y][x]
                if c == 0:
                    continue
                # "over" compositing with premultiplied components
                r = colour[0] * c + r * (1 - c)
                g = colour[1] * c + g * (1 - c)
                b = colour[2] * c + b * (1 - c)
                a = c + a * (1 - c)
            if a > 0:
                raw += bytes((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                raw += bytes(4)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def draw_logo_png(path, scale=1):
    badge = tuple(v * scale for v in BADGE)
    chevron = [(x * scale, y * scale) for x, y in CHEVRON]
    spark = tuple(v * scale for v in SPARK)
    write_png(path, LOGO_W * scale, LOGO_H * scale, [
        (in_rounded_rect(*badge), BLUE),
        (in_polygon(chevron), WHITE),
        (in_circle(*spark), ORANGE),
    ])


def draw_logo_svg(path):
    hexc = lambda c: "#%02X%02X%02X" % c
    left, top, right, bottom, radius = BADGE
    points = " ".join("%g,%g" % p for p in CHEVRON)
    svg = (
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
        '  <title>Velmora</title>\n'
        '  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>\n'
        '  <polygon points="%s" fill="%s"/>\n'
        '  <circle cx="%g" cy="%g" r="%g" fill="%s"/>\n'
        "</svg>\n"
        % (LOGO_W, LOGO_H, LOGO_W, LOGO_H, left, top, right - left, bottom - top, radius, hexc(BLUE),
           points, hexc(WHITE), SPARK[0], SPARK[1], SPARK[2], hexc(ORANGE))
    )
    with open(path, "w") as f:
        f.write(svg)


# ---- Application icon ----
# The logo's chevron and spark on a square badge, for the desktop's menus and taskbar.

ICON_DESIGN = 256


def icon_shapes(size):
    """The icon's badge, chevron and spark at a square size."""
    k = size / ICON_DESIGN
    badge = (8 * k, 8 * k, 248 * k, 248 * k, 48 * k)
    # The logo's chevron spans x 13..43 and y 7..29; here it is 150 wide, centred a little low.
    scale = 150 / 30 * k
    ox, oy = 128 * k - 28 * scale, 133 * k - 18 * scale
    chevron = [(ox + x * scale, oy + y * scale) for x, y in CHEVRON]
    spark = (ox + SPARK[0] * scale, oy + SPARK[1] * scale, SPARK[2] * scale)
    return badge, chevron, spark


def draw_icon_png(path, size):
    badge, chevron, spark = icon_shapes(size)
    write_png(path, size, size, [
        (in_rounded_rect(*badge), BLUE),
        (in_polygon(chevron), WHITE),
        (in_circle(*spark), ORANGE),
    ])


def draw_icon_svg(path):
    hexc = lambda c: "#%02X%02X%02X" % c
    (left, top, right, bottom, radius), chevron, spark = icon_shapes(ICON_DESIGN)
    points = " ".join("%g,%g" % p for p in chevron)
    svg = (
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
        '  <title>Tandrel</title>\n'
        '  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>\n'
        '  <polygon points="%s" fill="%s"/>\n'
        '  <circle cx="%g" cy="%g" r="%g" fill="%s"/>\n'
        "</svg>\n"
        % (ICON_DESIGN, ICON_DESIGN, ICON_DESIGN, ICON_DESIGN, left, top, right - left, bottom - top, radius,
           hexc(BLUE), points, hexc(WHITE), spark[0], spark[1], spark[2], hexc(ORANGE))
    )
    with open(path, "w") as f:
        f.write(svg)


# ---- Spinner ----

SPIN = 32
DOTS = 10
FRAMES = 10
DOT_COLOUR = (0x1E, 0x3F, 0x8C)
# Partly covered edge pixels are mixed with a light grey, close to the pages' background.
EDGE = (0xF0, 0xF0, 0xF0)
LEVELS = 16


def lzw_encode(indices, min_code_size):
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bit_buffer = 0
    bit_count = 0

    def emit(code, size):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    size = min_code_size + 1
    emit(clear, size)
    current = ()
    for index in indices:
        candidate = current + (index,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current], size)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            size = min_code_size + 1
        current = (index,)
    if current:
        emit(table[current], size)
    emit(end, size)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        part = out[i:i + 255]
        blocks.append(len(part))
        blocks += part
    blocks.append(0)
    return bytes(blocks)


def draw_spinner(path, scale=1):
    # Palette: 0 transparent, then for each of the dots' brightness levels a blend of edge and
    # colour over LEVELS coverage steps. 16 brightness steps x 15 coverage steps fit in 256.
    brightness_steps = 16
    palette = [(0, 0, 0)]
    for b in range(brightness_steps):
        # the leading dot is darkest, the tail fades towards the edge colour
        fade = 0.15 + 0.85 * b / (brightness_steps - 1)
        colour = tuple(round(EDGE[i] + (DOT_COLOUR[i] - EDGE[i]) * fade) for i in range(3))
        for c in range(1, LEVELS):
            mix = c / (LEVELS - 1)
            palette.append(tuple(round(EDGE[i] + (colour[i] - EDGE[i]) * mix) for i in range(3)))
    while len(palette) < 256:
        palette.append((0, 0, 0))

    size = SPIN * scale
    dot_cover = []
    for d in range(DOTS):
        angle = 2 * math.pi * d / DOTS - math.pi / 2
        cx = (16 + 11 * math.cos(angle)) * scale
        cy = (16 + 11 * math.sin(angle)) * scale
        dot_cover.append(coverage(size, size, in_circle(cx, cy, 3.2 * scale)))

    frames = []
    for f in range(FRAMES):
        pixels = []
        for y in range(size):
            for x in range(size):
                index = 0
                for d in range(DOTS):
                    c = dot_cover[d][y][x]
                    if c < 0.2:
                        continue
                    age = (f - d) % DOTS  # 0: the leading dot
                    b = round((brightness_steps - 1) * (1 - age / (DOTS - 1)))
                    level = max(1, round(c * (LEVELS - 1)))
                    index = 1 + b * (LEVELS - 1) + (level - 1)
                pixels.append(index)
        frames.append(pixels)

    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", size, size, 0xF7, 0, 0)  # global table of 256 colours
    for colour in palette:
        gif += bytes(colour)
    # Loop for ever (NETSCAPE2.0 extension).
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixels in frames:
        # 8 hundredths of a second per frame, transparent index 0, restore to background.
        gif += b"\x21\xF9\x04" + struct.pack("<BHB", 0x09, 8, 0) + b"\x00"
        gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0)
        gif += bytes([8]) + lzw_encode(pixels, 8)
    gif += b"\x3B"
    with open(path, "wb") as f:
        f.write(gif)


if __name__ == "__main__":
    draw_logo_png("velmora-logo.png")
    draw_logo_png("velmora-logo@2x.png", 2)
    draw_logo_svg("velmora-logo.svg")
    draw_spinner("spinner.gif")
    draw_spinner("spinner@2x.gif", 2)
    draw_icon_svg("tandrel-icon.svg")
    draw_icon_png("tandrel-icon-48.png", 48)
    draw_icon_png("tandrel-icon-256.png", 256)
