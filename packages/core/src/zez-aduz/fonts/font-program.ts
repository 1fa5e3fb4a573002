// An embedded TrueType program (/FontFile2) opened with the font library,
// for the glyph ids and advances of characters a font was never used for.

import fontkit from "@pdf-lib/fontkit";
import type { PDFStream } from "../streams/pdf-library";
import { decodePdfStreamBytes } from "../streams/stream-filters";
import { MAX_FONT_PROGRAM_BYTES } from "./font-limits";

/** A glyph of the program: its id and advance in font units. */
export interface EmbeddedGlyph {
  id: number;
  advanceWidth: number;
}

/** What the codecs ask of an embedded program. */
export interface EmbeddedFontProgram {
  unitsPerEm: number;
  /** The glyph the program's cmap gives the code point; fails when the program cannot be read there. */
  glyphForCodePoint(codePoint: number): EmbeddedGlyph | undefined;
}

/** An opened program, or the text of the failure that kept it closed. */
export type OpenedFontProgram =
  { program: EmbeddedFontProgram; failure?: undefined } | { program?: undefined; failure: string };

interface FontkitFont {
  unitsPerEm?: number;
  glyphForCodePoint?: (codePoint: number) => { id: number; advanceWidth: number } | null | undefined;
}

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Opens a /FontFile2 stream: its decoded bytes must be one TrueType or
 * OpenType font (a collection is refused) with a positive units-per-em.
 * Never throws: a stream that cannot be decoded or a program that cannot be
 * read answers the failure text.
 */
export function openEmbeddedFontProgram(stream: PDFStream): OpenedFontProgram {
  let font: FontkitFont;
  try {
    const bytes = decodePdfStreamBytes(stream, { maxDecodedBytes: MAX_FONT_PROGRAM_BYTES });
    font = fontkit.create(bytes) as unknown as FontkitFont;
  } catch (error) {
    return { failure: failureText(error) };
  }
  const { unitsPerEm, glyphForCodePoint } = font;
  if (typeof glyphForCodePoint !== "function") return { failure: "the program is not a single TrueType font" };
  if (typeof unitsPerEm !== "number" || !(unitsPerEm > 0)) return { failure: "the program has no units per em" };
  return {
    program: {
      unitsPerEm,
      glyphForCodePoint(codePoint) {
        const glyph = glyphForCodePoint.call(font, codePoint);
        return glyph ? { id: glyph.id, advanceWidth: glyph.advanceWidth } : undefined;
      },
    },
  };
}
