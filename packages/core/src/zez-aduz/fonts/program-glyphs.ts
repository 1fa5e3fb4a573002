// The glyphs of a font's embedded name-keyed or CID-keyed program, read
// once per program stream: a Type 1 program (/FontFile) or a Compact Font
// Format program (/FontFile3 of subtype Type1C or CIDFontType0C).

import { type PDFDict, PDFStream } from "../streams/pdf-library";
import { decodePdfStreamBytes } from "../streams/stream-filters";
import { type CffGlyphSet, readCffGlyphSet } from "./cff-program";
import { lookupEntry, lookupNameText } from "./font-entries";
import { MAX_FONT_PROGRAM_BYTES } from "./font-limits";
import { readType1GlyphSet } from "./type1-glyphs";

/** What a simple font's codec and glyph test read of its program. */
export interface ProgramGlyphs {
  /** Glyph names of a name-keyed program. */
  names: ReadonlySet<string>;
  /** Code to glyph name of the program's own encoding (empty when it is the standard one). */
  builtinEncoding: ReadonlyMap<number, string>;
  /** CIDs of a CID-keyed program; undefined for a name-keyed one. */
  cids?: ReadonlySet<number>;
}

const CFF_SUBTYPES: ReadonlySet<string> = new Set(["Type1C", "CIDFontType0C"]);
const read = new WeakMap<PDFStream, ProgramGlyphs | null>();

function streamOf(descriptor: PDFDict, key: string): PDFStream | undefined {
  const value = lookupEntry(descriptor, key);
  return value instanceof PDFStream ? value : undefined;
}

function fromCff(set: CffGlyphSet): ProgramGlyphs {
  return set.cidKeyed
    ? { names: new Set(), builtinEncoding: new Map(), cids: set.cids }
    : { names: set.names, builtinEncoding: set.builtinEncoding };
}

function readProgram(stream: PDFStream, cff: boolean): ProgramGlyphs | null {
  if (!cff) return readType1GlyphSet(stream) ?? null;
  try {
    return fromCff(readCffGlyphSet(decodePdfStreamBytes(stream, { maxDecodedBytes: MAX_FONT_PROGRAM_BYTES })));
  } catch {
    return null;
  }
}

/**
 * The glyphs of the program `descriptor` embeds as /FontFile or as a
 * /FontFile3 CFF program; undefined when there is none or it cannot be read
 * (a damaged or oversized program never fails the caller).
 */
export function readProgramGlyphs(descriptor: PDFDict | undefined): ProgramGlyphs | undefined {
  if (!descriptor) return undefined;
  const type1 = streamOf(descriptor, "FontFile");
  const file3 = streamOf(descriptor, "FontFile3");
  const stream = type1 ?? file3;
  if (!stream) return undefined;
  const cff = !type1 && CFF_SUBTYPES.has(lookupNameText(stream.dict, "Subtype") ?? "");
  if (!type1 && !cff) return undefined;
  if (!read.has(stream)) read.set(stream, readProgram(stream, cff));
  return read.get(stream) ?? undefined;
}
