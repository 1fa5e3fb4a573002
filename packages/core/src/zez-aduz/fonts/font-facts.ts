// What a rewrite needs to know of a font beyond its codec: its name and
// descriptor (for choosing the closest face when it cannot show new text)
// and whether its embedded program holds the glyphs of given codes, since a
// subset keeps only the glyphs the document used.

import fontkit from "@pdf-lib/fontkit";
import type { PdfFontDescription } from "../contracts/replacement-fallback";
import { PDFArray, type PDFDict, PDFName, PDFNumber, PDFStream } from "../streams/pdf-library";
import { decodePdfStreamBytes } from "../streams/stream-filters";
import {
  lookupDescendantFont,
  lookupDict,
  lookupEntry,
  lookupNameText,
  lookupNumber,
  readFontEncoding,
} from "./font-entries";
import { MAX_FONT_PROGRAM_BYTES } from "./font-limits";
import type { FontTextCodec } from "./font-text-codec";
import { standardGlyphNameOf } from "./standard-font-widths";
import { type ProgramGlyphs, readProgramGlyphs } from "./program-glyphs";

export type { PdfFontDescription };

/** A font's description and its glyph test. */
export interface PdfFontFacts {
  description: PdfFontDescription;
  /**
   * True when the font's program has a glyph for every code of `segments`
   * (each a code's bytes and the text it shows); false when one is missing;
   * undefined when the program cannot tell (then the font is not trusted
   * with new text).
   */
  showsCodes(segments: readonly { bytes: Uint8Array; text: string }[]): boolean | undefined;
  /**
   * The advance of a one-byte code of a Type 3 font in thousandths of the
   * font size (its /Widths through a font matrix that only scales), which
   * its codec does not give; undefined otherwise.
   */
  type3WidthOf(bytes: Uint8Array): number | undefined;
}

const THOUSANDTHS = 1000;
// 65,536 CIDs of two bytes each.
const MAX_CID_TO_GID_BYTES = 131_072;

function type3Widths(font: PDFDict): (bytes: Uint8Array) => number | undefined {
  const none = (): undefined => undefined;
  if (lookupNameText(font, "Subtype") !== "Type3") return none;
  const matrix = lookupEntry(font, "FontMatrix");
  const widths = lookupEntry(font, "Widths");
  if (!(matrix instanceof PDFArray) || matrix.size() !== 6 || !(widths instanceof PDFArray)) return none;
  const values = matrix.asArray().map((entry) => (entry instanceof PDFNumber ? entry.asNumber() : Number.NaN));
  if (values.some((value) => !Number.isFinite(value)) || values[1] !== 0 || !(values[0] > 0)) return none;
  const firstChar = lookupNumber(font, "FirstChar") ?? 0;
  return (bytes) => {
    if (bytes.length !== 1) return undefined;
    const entry = widths.lookup(bytes[0] - firstChar);
    return entry instanceof PDFNumber ? entry.asNumber() * values[0] * THOUSANDTHS : undefined;
  };
}

const SUBSET_PREFIX = /^[A-Z]{6}\+/;
const CODE_COUNT = 256;

interface FontkitGlyph {
  id: number;
  path?: { commands?: unknown[] };
}

interface FontkitFont {
  numGlyphs?: number;
  glyphForCodePoint?: (codePoint: number) => FontkitGlyph | null | undefined;
  getGlyph?: (id: number) => FontkitGlyph | null | undefined;
}

function descriptorOf(font: PDFDict): PDFDict | undefined {
  return lookupDict(font, "FontDescriptor") ?? lookupDict(lookupDescendantFont(font) ?? font, "FontDescriptor");
}

function describeFont(font: PDFDict, descriptor: PDFDict | undefined): PdfFontDescription {
  const subtype = lookupNameText(font, "Subtype") ?? "";
  const named =
    lookupNameText(font, "BaseFont") ??
    (descriptor ? lookupNameText(descriptor, "FontName") : undefined) ??
    (subtype === "Type3" ? lookupNameText(font, "Name") : undefined) ??
    "";
  const description: PdfFontDescription = { subtype, baseFont: named.replace(SUBSET_PREFIX, "") };
  const flags = descriptor ? lookupNumber(descriptor, "Flags") : undefined;
  const fontWeight = descriptor ? lookupNumber(descriptor, "FontWeight") : undefined;
  const italicAngle = descriptor ? lookupNumber(descriptor, "ItalicAngle") : undefined;
  if (flags !== undefined) description.flags = flags;
  if (fontWeight !== undefined) description.fontWeight = fontWeight;
  if (italicAngle !== undefined) description.italicAngle = italicAngle;
  return description;
}

function programStream(descriptor: PDFDict | undefined, key: string): PDFStream | undefined {
  const stream = descriptor ? lookupEntry(descriptor, key) : undefined;
  return stream instanceof PDFStream ? stream : undefined;
}

/** Code to glyph name from the /Differences of the font's encoding. */
function differenceNames(font: PDFDict): Map<number, string> {
  const names = new Map<number, string>();
  const { differences } = readFontEncoding(font);
  if (!(differences instanceof PDFArray)) return names;
  let code: number | undefined;
  for (let index = 0; index < differences.size(); index += 1) {
    const entry = differences.lookup(index);
    if (entry instanceof PDFNumber) code = Math.trunc(entry.asNumber());
    else if (entry instanceof PDFName && code !== undefined) {
      if (code >= 0 && code < CODE_COUNT) names.set(code, entry.decodeText());
      code += 1;
    }
  }
  return names;
}

function type1Check(font: PDFDict, glyphs: ProgramGlyphs): PdfFontFacts["showsCodes"] {
  const differences = differenceNames(font);
  const hasBaseName = readFontEncoding(font).name !== undefined;
  const nameOf = (code: number, text: string): string | undefined =>
    differences.get(code) ?? (!hasBaseName ? glyphs.builtinEncoding.get(code) : undefined) ?? standardGlyphNameOf(text);
  return (segments) =>
    segments.every((segment) => {
      if (segment.bytes.length !== 1) return false;
      const name = nameOf(segment.bytes[0], segment.text);
      return name !== undefined && glyphs.names.has(name);
    });
}

function openFontkit(stream: PDFStream): FontkitFont | undefined {
  try {
    return fontkit.create(decodePdfStreamBytes(stream, { maxDecodedBytes: MAX_FONT_PROGRAM_BYTES })) as FontkitFont;
  } catch {
    return undefined;
  }
}

function drawsSomething(glyph: FontkitGlyph | null | undefined, text: string): boolean {
  if (!glyph || glyph.id <= 0) return false;
  if (text.trim() === "") return true;
  try {
    return (glyph.path?.commands?.length ?? 0) > 0;
  } catch {
    return false;
  }
}

// A simple TrueType font without a ToUnicode map: the characters are looked
// up in the program's own character map.
function trueTypeCheck(program: FontkitFont): PdfFontFacts["showsCodes"] {
  return (segments) =>
    segments.every((segment) => {
      const codePoint = segment.text.codePointAt(0);
      return codePoint !== undefined && drawsSomething(program.glyphForCodePoint?.(codePoint), segment.text);
    });
}

const cidOf = (bytes: Uint8Array): number => bytes.reduce((value, byte) => value * 256 + byte, 0);

// A Type0 font over a TrueType program: each CID's glyph (through the
// CIDToGIDMap) must be in the program and draw something (a subset keeps
// the glyf entries of the glyphs it used only).
function cidGlyphCheck(program: FontkitFont, glyphOf: (cid: number) => number | undefined): PdfFontFacts["showsCodes"] {
  return (segments) =>
    segments.every((segment) => {
      const gid = glyphOf(cidOf(segment.bytes));
      return (
        gid !== undefined && gid < (program.numGlyphs ?? 0) && drawsSomething(program.getGlyph?.(gid), segment.text)
      );
    });
}

// A Type0 font over a CID-keyed CFF program: the CID must be in its charset.
function cidSetCheck(cids: ReadonlySet<number>): PdfFontFacts["showsCodes"] {
  return (segments) => segments.every((segment) => cids.has(cidOf(segment.bytes)));
}

// ISO 32000-1 9.7.4.2: a CIDToGIDMap that is absent or /Identity maps each CID to the same glyph id.
function identityMapped(map: PDFName | undefined): boolean {
  return map === undefined || map.decodeText() === "Identity";
}

function identityEncoded(font: PDFDict): boolean {
  const name = lookupNameText(font, "Encoding");
  return name === "Identity-H" || name === "Identity-V";
}

const GID_BYTES = 2;

/** CID to glyph id through a CIDToGIDMap stream (two bytes per CID); undefined when the stream cannot be read. */
function readCidToGidMap(stream: PDFStream): ((cid: number) => number | undefined) | undefined {
  let bytes: Uint8Array;
  try {
    bytes = decodePdfStreamBytes(stream, { maxDecodedBytes: MAX_CID_TO_GID_BYTES });
  } catch {
    return undefined;
  }
  return (cid) => {
    const at = cid * GID_BYTES;
    return at + 1 < bytes.length ? bytes[at] * 256 + bytes[at + 1] : undefined;
  };
}

function glyphCheckOf(font: PDFDict, descriptor: PDFDict | undefined, codec: FontTextCodec | undefined) {
  const subtype = lookupNameText(font, "Subtype");
  const unknown: PdfFontFacts["showsCodes"] = () => undefined;
  if (subtype === "Type3") return () => false;
  if (!codec) return unknown;
  if (subtype === "Type1" || subtype === "MMType1") {
    if (programStream(descriptor, "FontFile") || programStream(descriptor, "FontFile3")) {
      const glyphs = readProgramGlyphs(descriptor);
      return glyphs && !glyphs.cids ? type1Check(font, glyphs) : unknown;
    }
    // A font the document does not embed is drawn from the reader's own full face.
    return () => true;
  }
  const file2 = programStream(descriptor, "FontFile2");
  if (subtype === "TrueType" && file2) {
    // A ToUnicode map of a subset names the codes it drew; new codes come only from the program.
    if (lookupEntry(font, "ToUnicode") !== undefined) return () => true;
    const program = openFontkit(file2);
    return program ? trueTypeCheck(program) : unknown;
  }
  if (subtype === "Type0") {
    const descendant = lookupDescendantFont(font);
    const map = descendant ? lookupEntry(descendant, "CIDToGIDMap") : undefined;
    const descendantFile = programStream(
      descendant ? lookupDict(descendant, "FontDescriptor") : undefined,
      "FontFile2",
    );
    if (descendantFile && (map === undefined || map instanceof PDFName) && identityMapped(map)) {
      const program = openFontkit(descendantFile);
      return program ? cidGlyphCheck(program, (cid) => cid) : unknown;
    }
    if (descendantFile && map instanceof PDFStream) {
      const program = openFontkit(descendantFile);
      const gids = readCidToGidMap(map);
      return program && gids ? cidGlyphCheck(program, (cid) => gids(cid)) : unknown;
    }
    const cffProgram = descendant ? readProgramGlyphs(lookupDict(descendant, "FontDescriptor")) : undefined;
    if (cffProgram?.cids && identityEncoded(font)) return cidSetCheck(cffProgram.cids);
  }
  return unknown;
}

/** The facts of a font dictionary; the program is opened only when a glyph is first asked about. */
export function readPdfFontFacts(font: PDFDict, codec: FontTextCodec | undefined): PdfFontFacts {
  const descriptor = descriptorOf(font);
  let check: PdfFontFacts["showsCodes"] | undefined;
  return {
    description: describeFont(font, descriptor),
    type3WidthOf: type3Widths(font),
    showsCodes(segments) {
      check ??= glyphCheckOf(font, descriptor, codec);
      return check(segments);
    },
  };
}
