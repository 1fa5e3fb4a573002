// The glyphs of an embedded Compact Font Format program (/FontFile3 of
// subtype Type1C or CIDFontType0C): the glyph names (or CIDs) its charset
// gives, and the code-to-name encoding it carries. A viewer reads a Type1C
// font's codes through that encoding when the PDF gives none of its own,
// and a subset holds only the glyphs the document used.

import { CFF_STANDARD_ENCODING, CFF_STANDARD_STRINGS } from "./cff-strings";

export interface CffGlyphSet {
  /** True for a CID-keyed program (its charset holds CIDs, not names). */
  cidKeyed: boolean;
  /** Glyph names of a name-keyed program (.notdef left out). */
  names: ReadonlySet<string>;
  /** CIDs of a CID-keyed program (0 left out). */
  cids: ReadonlySet<number>;
  /** Code to glyph name of the program's own encoding (a name-keyed program's). */
  builtinEncoding: ReadonlyMap<number, string>;
}

const OP_CHARSET = 15;
const OP_ENCODING = 16;
const OP_CHARSTRINGS = 17;
const OP_ESCAPE = 12;
const OP_ROS = 12 * 256 + 30;
const PREDEFINED_EXPERT_ENCODING = 1;
const PREDEFINED_CHARSET_LIMIT = 2;
const SUPPLEMENT_FLAG = 0x80;
const MAX_GLYPHS = 65_536;
const MAX_CODE = 255;

class CffReader {
  constructor(readonly bytes: Uint8Array) {}

  byte(at: number): number {
    if (at < 0 || at >= this.bytes.length) throw new Error("the CFF program ends early");
    return this.bytes[at];
  }

  card16(at: number): number {
    return this.byte(at) * 256 + this.byte(at + 1);
  }

  offset(at: number, size: number): number {
    let value = 0;
    for (let index = 0; index < size; index += 1) value = value * 256 + this.byte(at + index);
    return value;
  }
}

interface CffIndex {
  items: Array<[number, number]>;
  end: number;
}

// An INDEX: a count, an offset size and count + 1 offsets counted from the byte before the data.
function readIndex(reader: CffReader, at: number): CffIndex {
  const count = reader.card16(at);
  if (count === 0) return { items: [], end: at + 2 };
  const offSize = reader.byte(at + 2);
  if (offSize < 1 || offSize > 4) throw new Error("a CFF INDEX has a bad offset size");
  const offsetsAt = at + 3;
  const dataBase = offsetsAt + (count + 1) * offSize - 1;
  if (dataBase >= reader.bytes.length) throw new Error("a CFF INDEX runs past the program");
  const items: Array<[number, number]> = [];
  let previous = reader.offset(offsetsAt, offSize);
  for (let index = 1; index <= count; index += 1) {
    const next = reader.offset(offsetsAt + index * offSize, offSize);
    if (next < previous || dataBase + next > reader.bytes.length) throw new Error("a CFF INDEX has bad offsets");
    items.push([dataBase + previous, dataBase + next]);
    previous = next;
  }
  return { items, end: dataBase + previous };
}

// A DICT's operators with their last integer operand (the only kind read here).
function readDict(reader: CffReader, [start, end]: [number, number]): Map<number, number[]> {
  const entries = new Map<number, number[]>();
  let operands: number[] = [];
  let at = start;
  while (at < end) {
    const b0 = reader.byte(at);
    if (b0 <= 21) {
      const operator = b0 === OP_ESCAPE ? OP_ESCAPE * 256 + reader.byte(at + 1) : b0;
      at += b0 === OP_ESCAPE ? 2 : 1;
      entries.set(operator, operands);
      operands = [];
    } else if (b0 === 28) {
      operands.push(((reader.card16(at + 1) << 16) >> 16) as number);
      at += 3;
    } else if (b0 === 29) {
      operands.push(reader.offset(at + 1, 4) | 0);
      at += 5;
    } else if (b0 === 30) {
      // A real number: nibbles until one is 0xf; its value is never needed here.
      at += 1;
      while (at < end && (reader.byte(at) & 0x0f) !== 0x0f && reader.byte(at) >> 4 !== 0x0f) at += 1;
      at += 1;
      operands.push(0);
    } else if (b0 >= 32 && b0 <= 246) {
      operands.push(b0 - 139);
      at += 1;
    } else if (b0 >= 247 && b0 <= 250) {
      operands.push((b0 - 247) * 256 + reader.byte(at + 1) + 108);
      at += 2;
    } else if (b0 >= 251 && b0 <= 254) {
      operands.push(-(b0 - 251) * 256 - reader.byte(at + 1) - 108);
      at += 2;
    } else throw new Error("a CFF DICT holds a reserved byte");
  }
  return entries;
}

function stringOf(reader: CffReader, strings: CffIndex, sid: number): string {
  if (sid < CFF_STANDARD_STRINGS.length) return CFF_STANDARD_STRINGS[sid];
  const item = strings.items[sid - CFF_STANDARD_STRINGS.length];
  if (!item) return "";
  return String.fromCharCode(...reader.bytes.subarray(item[0], item[1]));
}

// Glyph id to SID (or CID) from a charset of format 0, 1 or 2; glyph 0 is .notdef.
function readCharset(reader: CffReader, at: number, glyphCount: number): number[] {
  const ids = [0];
  const format = reader.byte(at);
  let cursor = at + 1;
  if (format === 0) {
    while (ids.length < glyphCount) {
      ids.push(reader.card16(cursor));
      cursor += 2;
    }
    return ids;
  }
  if (format !== 1 && format !== 2) throw new Error("a CFF charset has an unknown format");
  while (ids.length < glyphCount) {
    const first = reader.card16(cursor);
    const left = format === 1 ? reader.byte(cursor + 2) : reader.card16(cursor + 2);
    cursor += format === 1 ? 3 : 4;
    for (let offset = 0; offset <= left && ids.length < glyphCount; offset += 1) ids.push(first + offset);
  }
  return ids;
}

// Code to glyph id of an encoding of format 0 or 1, then its supplements (code to SID).
function readEncoding(reader: CffReader, at: number, sidToGlyph: ReadonlyMap<number, number>): Map<number, number> {
  const codes = new Map<number, number>();
  const format = reader.byte(at);
  let cursor = at + 1;
  if ((format & ~SUPPLEMENT_FLAG) === 0) {
    const count = reader.byte(cursor);
    cursor += 1;
    for (let glyph = 1; glyph <= count; glyph += 1) {
      codes.set(reader.byte(cursor), glyph);
      cursor += 1;
    }
  } else if ((format & ~SUPPLEMENT_FLAG) === 1) {
    const ranges = reader.byte(cursor);
    cursor += 1;
    let glyph = 1;
    for (let range = 0; range < ranges; range += 1) {
      const first = reader.byte(cursor);
      const left = reader.byte(cursor + 1);
      cursor += 2;
      for (let code = first; code <= Math.min(first + left, MAX_CODE); code += 1) codes.set(code, glyph++);
    }
  } else throw new Error("a CFF encoding has an unknown format");
  if (format & SUPPLEMENT_FLAG) {
    const count = reader.byte(cursor);
    cursor += 1;
    for (let index = 0; index < count; index += 1) {
      const glyph = sidToGlyph.get(reader.card16(cursor + 1));
      if (glyph !== undefined) codes.set(reader.byte(cursor), glyph);
      cursor += 3;
    }
  }
  return codes;
}

/**
 * The glyph set of a bare CFF program (the decoded /FontFile3 bytes).
 * Throws a sentence when the program cannot be read; every offset and count
 * is checked against the program's length, so a crafted program ends in an
 * error, never a long loop.
 */
export function readCffGlyphSet(bytes: Uint8Array): CffGlyphSet {
  const reader = new CffReader(bytes);
  const headerSize = reader.byte(2);
  const names = readIndex(reader, headerSize);
  const topDicts = readIndex(reader, names.end);
  const strings = readIndex(reader, topDicts.end);
  if (topDicts.items.length === 0) throw new Error("the CFF program has no Top DICT");
  const top = readDict(reader, topDicts.items[0]);
  const charStringsAt = top.get(OP_CHARSTRINGS)?.at(-1);
  if (charStringsAt === undefined) throw new Error("the CFF program has no CharStrings");
  const glyphCount = Math.min(readIndex(reader, charStringsAt).items.length, MAX_GLYPHS);
  const cidKeyed = top.has(OP_ROS);
  const charsetAt = top.get(OP_CHARSET)?.at(-1) ?? 0;
  let ids: number[];
  if (charsetAt > PREDEFINED_CHARSET_LIMIT) ids = readCharset(reader, charsetAt, glyphCount);
  else if (charsetAt === 0) ids = Array.from({ length: glyphCount }, (_, glyph) => glyph);
  else throw new Error("the CFF program uses a predefined expert charset");
  if (cidKeyed) {
    return { cidKeyed, names: new Set(), cids: new Set(ids.slice(1)), builtinEncoding: new Map() };
  }
  const glyphNames = ids.map((sid) => stringOf(reader, strings, sid));
  const builtinEncoding = new Map<number, string>();
  const encodingAt = top.get(OP_ENCODING)?.at(-1) ?? 0;
  if (encodingAt === 0) {
    // The predefined Standard encoding, kept only for glyphs the program has.
    const present = new Set(glyphNames);
    CFF_STANDARD_ENCODING.forEach((name, code) => {
      if (name !== "" && present.has(name)) builtinEncoding.set(code, name);
    });
  } else if (encodingAt !== PREDEFINED_EXPERT_ENCODING) {
    const sidToGlyph = new Map(ids.map((sid, glyph) => [sid, glyph]));
    for (const [code, glyph] of readEncoding(reader, encodingAt, sidToGlyph)) {
      if (glyph < glyphNames.length) builtinEncoding.set(code, glyphNames[glyph]);
    }
  }
  return { cidKeyed, names: new Set(glyphNames.slice(1)), cids: new Set(), builtinEncoding };
}
