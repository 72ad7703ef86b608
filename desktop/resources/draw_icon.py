#!/usr/bin/env python3
"""Draws fileico.ico, the icon of answer files and of the program: a sheet of paper with a
binding curve and its data points. Run once; the icon is kept in the repository."""
import math
import struct
import sys

SIZES = (16, 32, 48)
SAMPLES = 4  # supersampling per axis for smooth edges


def colour_at(x, y):
    """RGBA of the drawing at (x, y), coordinates from 0 to 1, y downwards."""
    # Sheet with a folded top-right corner.
    left, right, top, bottom, fold = 0.14, 0.86, 0.06, 0.94, 0.2
    inside = left <= x <= right and top <= y <= bottom and (x - (right - fold)) <= (y - top)
    if not inside:
        return None
    border = 0.035
    on_border = (x - left < border or right - x < border or bottom - y < border or y - top < border
                 or abs((x - (right - fold)) - (y - top)) < border * 1.4)
    if on_border:
        return (40, 40, 90, 255)
    if x > right - fold and y < top + fold:
        return (200, 200, 215, 255)
    # Sigmoid binding curve across the sheet.
    u = (x - left) / (right - left)
    curve_y = 0.82 - 0.56 / (1.0 + math.exp(-(u - 0.5) * 11.0))
    if abs(y - curve_y) < 0.04:
        return (0, 70, 200, 255)
    for px in (0.28, 0.42, 0.56, 0.70):
        pu = (px - left) / (right - left)
        py = 0.82 - 0.56 / (1.0 + math.exp(-(pu - 0.5) * 11.0)) + (0.03 if px in (0.42, 0.70) else -0.03)
        if (x - px) ** 2 + (y - py) ** 2 < 0.055 ** 2:
            return (210, 30, 30, 255)
    return (255, 255, 255, 255)


def render(size):
    pixels = []
    for row in range(size):
        line = []
        for col in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((col + (sx + 0.5) / SAMPLES) / size, (row + (sy + 0.5) / SAMPLES) / size)
                    if c:
                        for i in range(3):
                            acc[i] += c[i] * c[3]
                        acc[3] += c[3]
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            rgb = [int(acc[i] / acc[3]) if acc[3] else 0 for i in range(3)]
            line.append((rgb[0], rgb[1], rgb[2], int(alpha)))
        pixels.append(line)
    return pixels


def bitmap(size, pixels):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    data = b''.join(struct.pack('BBBB', b, g, r, a) for line in reversed(pixels) for (r, g, b, a) in line)
    mask_row = ((size + 31) // 32) * 4
    mask = b''
    for line in reversed(pixels):
        row = bytearray(mask_row)
        for col, (_, _, _, a) in enumerate(line):
            if a == 0:
                row[col // 8] |= 0x80 >> (col % 8)
        mask += bytes(row)
    return header + data + mask


def main(path):
    images = [bitmap(s, render(s)) for s in SIZES]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'fileico.ico')
