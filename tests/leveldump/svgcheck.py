#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Reads overview.svg with a real XML parser and writes what a test compares: the
# root's size and view box, then one line per <line> and <circle> in document order
# (tag, colour, title). With a second pair of arguments it also decodes a PNG that
# rsvg-convert rendered (8-bit RGB or RGBA, not interlaced) into raw RGB bytes.
# Usage: svgcheck.py SVG REPORT [PNG RGB]
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zlib

SVG = "{http://www.w3.org/2000/svg}"


def report(svg_path, report_path):
    root = ElementTree.parse(svg_path).getroot()  # raises on any XML that is not well-formed
    with open(report_path, "w", encoding="utf-8") as out:
        out.write("svg\t%s\t%s\t%s\n" % (root.get("width"), root.get("height"), root.get("viewBox")))
        for element in root.iter():
            if element.tag not in (SVG + "line", SVG + "circle"):
                continue
            title = element.find(SVG + "title")
            colour = element.get("stroke") if element.tag == SVG + "line" else element.get("fill")
            out.write("%s\t%s\t%s\n" % (element.tag[len(SVG):], colour, "" if title is None else title.text))


def decode_png(png_path, rgb_path):
    data = open(png_path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG form"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    channels = 3 if colour == 2 else 4
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    with open(rgb_path, "wb") as out:
        out.write(struct.pack("<II", width, height))
        for line in rows:
            for x in range(width):
                out.write(bytes(line[x * channels:x * channels + 3]))


if __name__ == "__main__":
    report(sys.argv[1], sys.argv[2])
    if len(sys.argv) > 4:
        decode_png(sys.argv[3], sys.argv[4])
