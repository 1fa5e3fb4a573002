// Advance widths of character codes, in thousandths of an em, as a viewer
// takes them from the font dictionary.

import { PDFArray, PDFName, PDFNumber, PDFStream, type PDFDict } from "../streams/pdf-library";
import { openEmbeddedFontProgram } from "./font-program";
import { bytesToNumber } from "./hex-text";
import {
  lookupDescendantFont,
  lookupDict,
  lookupEntry,
  lookupNameText,
  lookupNumber,
  SIMPLE_FONT_SUBTYPES,
} from "./font-entries";
import { isLatinStandardFont, standardFontGlyphWidth } from "./standard-font-widths";
import { parseCidWidthMap } from "./cid-widths";

// ISO 32000-1 9.7.4.3: a CID font without /DW draws unlisted CIDs 1000 wide.
const DEFAULT_CID_WIDTH = 1000;
// A simple font's codes are single bytes, so no more /Widths entries are read.
const SINGLE_BYTE_CODES = 256;
const EMBEDDED_PROGRAM_KEYS = ["FontFile", "FontFile2", "FontFile3"];
// Identity encodings read two-byte codes, each the CID itself.
const IDENTITY_CODE_BYTES = 2;
const IDENTITY_ENCODINGS: ReadonlySet<string> = new Set(["Identity-H", "Identity-V"]);
const THOUSANDTHS = 1000;

/** The width of one code's bytes, or undefined when the font does not tell it. */
export type CodeWidthLookup = (code: Uint8Array) => number | undefined;

/**
 * The advances a TrueType program embedded without /Widths gives each code,
 * as viewers draw it: the code's text through the program's Unicode cmap.
 * The program is opened on first use; undefined where it cannot be read.
 */
function embeddedProgramWidths(
  descriptor: PDFDict,
  codeTexts: readonly string[],
): (code: number) => number | undefined {
  let opened: ReturnType<typeof openEmbeddedFontProgram> | undefined;
  const widths = new Map<number, number | undefined>();
  return (code) => {
    if (widths.has(code)) return widths.get(code);
    const stream = descriptor.lookup(PDFName.of("FontFile2"));
    if (!(stream instanceof PDFStream)) return undefined;
    opened ??= openEmbeddedFontProgram(stream);
    const codePoint = codeTexts[code]?.codePointAt(0);
    const glyph = opened.program && codePoint !== undefined ? opened.program.glyphForCodePoint(codePoint) : undefined;
    const width = glyph && opened.program ? (glyph.advanceWidth * THOUSANDTHS) / opened.program.unitsPerEm : undefined;
    widths.set(code, width);
    return width;
  };
}

/**
 * /Widths by code from /FirstChar, then the descriptor's /MissingWidth. A
 * standard Latin font named without /Widths and without an embedded program
 * takes its published metrics, through `glyphNames` (the glyph name of each
 * code) when the caller knows them. A TrueType font without /Widths whose
 * program is embedded takes the program's advances, through `codeTexts`
 * (the text of each code) when the caller knows them.
 */
export function readSimpleFontWidths(
  font: PDFDict,
  glyphNames?: readonly (string | undefined)[],
  codeTexts?: readonly string[],
): (code: number) => number | undefined {
  const widths = new Map<number, number>();
  const array = lookupEntry(font, "Widths");
  const firstChar = lookupNumber(font, "FirstChar") ?? 0;
  if (array instanceof PDFArray) {
    const count = Math.min(array.size(), SINGLE_BYTE_CODES);
    for (let index = 0; index < count; index += 1) {
      const width = array.lookup(index);
      if (width instanceof PDFNumber) widths.set(firstChar + index, width.asNumber());
    }
  }
  const descriptor = lookupDict(font, "FontDescriptor");
  const missingWidth = descriptor ? lookupNumber(descriptor, "MissingWidth") : undefined;
  const baseFont = lookupNameText(font, "BaseFont");
  const embedded = descriptor !== undefined && EMBEDDED_PROGRAM_KEYS.some((key) => descriptor.has(PDFName.of(key)));
  if (array === undefined && glyphNames && isLatinStandardFont(baseFont) && !embedded) {
    return (code) => {
      const name = glyphNames[code];
      return (name === undefined ? undefined : standardFontGlyphWidth(baseFont, name)) ?? missingWidth;
    };
  }
  if (
    array === undefined &&
    codeTexts &&
    descriptor &&
    lookupNameText(font, "Subtype") === "TrueType" &&
    descriptor.has(PDFName.of("FontFile2"))
  ) {
    const programWidth = embeddedProgramWidths(descriptor, codeTexts);
    return (code) => programWidth(code) ?? missingWidth;
  }
  return (code) => widths.get(code) ?? missingWidth;
}

/** A CID font's widths: its /W map, and /DW for a CID the map lacks. */
export interface CidWidths {
  widthMap: Map<number, number>;
  defaultWidth: number;
}

export function readCidWidths(descendant: PDFDict): CidWidths {
  return {
    widthMap: parseCidWidthMap(lookupEntry(descendant, "W")),
    defaultWidth: lookupNumber(descendant, "DW") ?? DEFAULT_CID_WIDTH,
  };
}

/**
 * The width lookup of a font read through a code map of its own (a
 * ToUnicode codec): for a Type0 font with an Identity encoding a two-byte
 * code is the CID, read in /W and then /DW; for a simple font (not Type3, whose
 * widths are in glyph space) a one-byte code is read in /Widths. Any other
 * font tells no widths. `cidWidths` lets the caller share the /W map it
 * extends.
 */
export function readCodeWidths(
  font: PDFDict,
  subtype: string | undefined,
  encodingName: string | undefined,
  cidWidths: CidWidths | undefined,
): CodeWidthLookup {
  if (subtype === "Type0") {
    const descendant = lookupDescendantFont(font);
    if (!descendant || !encodingName || !IDENTITY_ENCODINGS.has(encodingName)) return () => undefined;
    const { widthMap, defaultWidth } = cidWidths ?? readCidWidths(descendant);
    return (code) =>
      code.length === IDENTITY_CODE_BYTES ? (widthMap.get(bytesToNumber(code)) ?? defaultWidth) : undefined;
  }
  if (subtype && SIMPLE_FONT_SUBTYPES.has(subtype)) {
    const simple = readSimpleFontWidths(font);
    return (code) => (code.length === 1 ? simple(code[0]) : undefined);
  }
  return () => undefined;
}
