// The codec of a simple font read through its encoding: a base encoding
// table with the font's /Differences applied, one byte per character.

import { PDFName, PDFNumber, type PDFArray, type PDFDict } from "../streams/pdf-library";
import { lookupDict, lookupNameText, readFontEncoding, SIMPLE_FONT_SUBTYPES } from "./font-entries";
import { type FontTextCodec, type FontTextSegment, quoteCharacter } from "./font-text-codec";
import { readSimpleFontWidths } from "./font-widths";
import { glyphNameToUnicode } from "./glyph-names";
import { readProgramGlyphs } from "./program-glyphs";
import { getSingleByteEncodingTable } from "./simple-encodings";
import { standardGlyphNameOf } from "./standard-font-widths";

const DEFAULT_ENCODING_NAME = "StandardEncoding";
const CODE_COUNT = 256;

/**
 * Applies /Differences to copies of a table: a number sets the current code,
 * each name advances it and becomes the code's glyph name, and a name in the
 * glyph table also sets the code's character (and its reverse mapping when
 * that character had none). Names before the first number have no code and
 * are passed over.
 */
function applyDifferences(
  decode: string[],
  reverse: Map<string, number>,
  glyphNames: (string | undefined)[],
  differences: PDFArray,
): void {
  let code: number | undefined;
  for (let index = 0; index < differences.size(); index += 1) {
    const entry = differences.lookup(index);
    if (entry instanceof PDFNumber) {
      code = Math.trunc(entry.asNumber());
      continue;
    }
    if (!(entry instanceof PDFName) || code === undefined) continue;
    const glyphName = entry.decodeText();
    const character = glyphNameToUnicode(glyphName);
    if (code >= 0 && code < CODE_COUNT) {
      glyphNames[code] = glyphName;
      if (character !== undefined) {
        decode[code] = character;
        if (!reverse.has(character)) reverse.set(character, code);
      }
    }
    code += 1;
  }
}

// The program's own code-to-name entries over the table: each known name
// sets its code's character, which becomes the reverse mapping of that
// character in place of the table's.
function applyBuiltinEncoding(
  decode: string[],
  reverse: Map<string, number>,
  glyphNames: (string | undefined)[],
  builtin: ReadonlyMap<number, string>,
): void {
  for (const [code, glyphName] of builtin) {
    const character = glyphNameToUnicode(glyphName);
    if (code < 0 || code >= CODE_COUNT || character === undefined) continue;
    const previous = decode[code];
    if (reverse.get(previous) === code) reverse.delete(previous);
    decode[code] = character;
    glyphNames[code] = glyphName;
  }
  for (const [code, glyphName] of builtin) {
    const character = glyphNameToUnicode(glyphName);
    if (character !== undefined && code >= 0 && code < CODE_COUNT && !reverse.has(character))
      reverse.set(character, code);
  }
}

/**
 * The codec of a Type1, MMType1 or TrueType font through its encoding: the
 * /Encoding name, else an /Encoding dictionary's /BaseEncoding, else
 * StandardEncoding, with the /Differences applied; without a name of the
 * PDF's own, the codes an embedded Type 1 or CFF program's own encoding
 * names come from it (as a viewer draws them). Segments are one byte
 * each with the /Widths width of the code (the published metrics for a
 * standard Latin font without /Widths), else the descriptor's /MissingWidth.
 * Undefined for another subtype or an encoding without a
 * table.
 */
export function buildSimpleFontEncodingCodec(font: PDFDict): FontTextCodec | undefined {
  const subtype = lookupNameText(font, "Subtype");
  if (!subtype || !SIMPLE_FONT_SUBTYPES.has(subtype)) return undefined;
  const encoding = readFontEncoding(font);
  const encodingName = encoding.name ?? DEFAULT_ENCODING_NAME;
  const table = getSingleByteEncodingTable(encodingName);
  if (!table) return undefined;
  const decode = [...table.decode];
  const reverse = new Map(table.reverse);
  const glyphNames = decode.map(standardGlyphNameOf);
  // Without a base encoding of the PDF's own, a viewer draws an embedded
  // Type 1 or CFF program's codes through the program's own encoding.
  if (encoding.name === undefined && subtype !== "TrueType") {
    const program = readProgramGlyphs(lookupDict(font, "FontDescriptor"));
    if (program) applyBuiltinEncoding(decode, reverse, glyphNames, program.builtinEncoding);
  }
  if (encoding.differences) applyDifferences(decode, reverse, glyphNames, encoding.differences);
  const widthOf = readSimpleFontWidths(font, glyphNames, decode);

  const decodeBytes = (bytes: Uint8Array): string => {
    let text = "";
    for (const byte of bytes) text += decode[byte] ?? String.fromCharCode(byte);
    return text;
  };
  const firstUnencodable = (text: string): string | undefined => {
    for (const character of text) if (!reverse.has(character)) return character;
    return undefined;
  };
  return {
    decodeBytes,
    segmentBytes(bytes: Uint8Array): FontTextSegment[] {
      return Array.from(bytes, (byte) => ({
        text: decode[byte] ?? String.fromCharCode(byte),
        bytes: Uint8Array.of(byte),
        advanceWidth: widthOf(byte),
      }));
    },
    encodeText(text: string): Uint8Array | undefined {
      const codes: number[] = [];
      for (const character of text) {
        const code = reverse.get(character);
        if (code === undefined) return undefined;
        codes.push(code);
      }
      return Uint8Array.from(codes);
    },
    explainEncodingFailure(text: string): string | undefined {
      const character = firstUnencodable(text);
      if (character === undefined) return undefined;
      return `character ${quoteCharacter(character)} is not present in the active ${encodingName} font encoding`;
    },
  };
}
