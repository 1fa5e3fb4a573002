#!/usr/bin/python3
"""Converts OpenType fonts with CFF outlines into TrueType (glyf) fonts.

Usage: cff-to-truetype.py SOURCE OUTPUT [SOURCE OUTPUT ...]

Each cubic outline is approximated by quadratic splines within
MAX_ERROR font units; contours are reversed, since TrueType fills
clockwise contours and CFF counter-clockwise ones. Every other table
(metrics, names, cmap, layout) is kept. Each output is written to a
temporary file beside it and renamed into place, so a failure never
leaves a partial font. Exits with status 1 and a message naming the
file on the first failure.
"""

import os
import sys

from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

MAX_ERROR = 1.0
TRUETYPE_VERSION = "\x00\x01\x00\x00"
MAXP_TRUETYPE_VERSION = 0x00010000
CFF_ONLY_TABLES = ("CFF ", "VORG")


def quadratic_glyphs(font):
    glyph_set = font.getGlyphSet()
    glyphs = {}
    for name in font.getGlyphOrder():
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(pen, MAX_ERROR, reverse_direction=True))
        glyphs[name] = pen.glyph()
    return glyphs


def truetype_maxp(font, glyf):
    maxp = newTable("maxp")
    maxp.tableVersion = MAXP_TRUETYPE_VERSION
    # No hinting programs: one zone, no twilight points, storage or functions.
    maxp.maxZones = 1
    for field in ("maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions"):
        setattr(maxp, field, 0)
    maxp.maxComponentElements = max(
        (len(glyph.components) for glyph in glyf.glyphs.values() if glyph.isComposite()), default=0)
    return maxp


def convert(font):
    if font.sfntVersion != "OTTO" or "CFF " not in font:
        raise ValueError("it has no CFF outlines")
    order = font.getGlyphOrder()
    glyf = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = quadratic_glyphs(font)
    for tag in CFF_ONLY_TABLES:
        if tag in font:
            del font[tag]
    font["loca"] = newTable("loca")
    font["glyf"] = glyf
    # Left side bearings follow the new outlines' bounding boxes.
    hmtx = font["hmtx"]
    for name, glyph in glyf.glyphs.items():
        glyph.recalcBounds(glyf)
        hmtx[name] = (hmtx[name][0], getattr(glyph, "xMin", 0))
    font["maxp"] = truetype_maxp(font, glyf)
    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = order
    font.sfntVersion = TRUETYPE_VERSION


def main(args):
    if not args or len(args) % 2:
        print("usage: cff-to-truetype.py SOURCE OUTPUT [SOURCE OUTPUT ...]", file=sys.stderr)
        return 2
    for source, output in zip(args[0::2], args[1::2]):
        temporary = output + ".part"
        try:
            font = TTFont(source)
            convert(font)
            font.save(temporary)
            os.replace(temporary, output)
        except Exception as error:  # any failure names the file and stops the build
            if os.path.exists(temporary):
                os.remove(temporary)
            print(f"cff-to-truetype: cannot convert {source}: {error}", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
