// One-page documents for the glyph-geometry tests, the glyphs our layout
// places on them, and the characters mutool finds there, both as a
// baseline origin and an advance vector in PDF user space.

import { readFileSync } from "node:fs";
import fontkit from "@pdf-lib/fontkit";
import { createFontTextCodecCache, resolveFontTextCodec } from "../../../src/zez-aduz/fonts/font-codec-resolver";
import {
  type ContentStreamOperation,
  parseContentStreamOperations,
  TEXT_SHOWING_OPERATORS,
} from "../../../src/zez-aduz/operations/operations";
import { type FontMetrics, resolveFontMetrics } from "../../../src/zez-aduz/redaction/font-metrics";
import { applyGeometryOperator, createGeometryState } from "../../../src/zez-aduz/redaction/geometry-state";
import { type GlyphBox, layoutShowOperation } from "../../../src/zez-aduz/redaction/glyph-layout";
import type { Point } from "../../../src/zez-aduz/redaction/matrix";
import { decodePdfStreamBytes } from "../../../src/zez-aduz/streams/stream-filters";
import {
  PDFArray,
  PDFDict,
  PDFDocument,
  PDFName,
  PDFStream,
  type PDFObject,
  type PDFRef,
} from "../../../src/zez-aduz/streams/pdf-library";
import { latin1BytesToString } from "../../../src/zez-aduz/syntax/latin1";
import { runTool, withTempPdf } from "../support";

export const LIBERATION_SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
export const PAGE_HEIGHT = 400;

export interface GlyphPage {
  bytes: Uint8Array;
  pdfDoc: PDFDocument;
}

/** Fonts to put in the page resources, built in the document being made. */
export type FontBuilder = (pdfDoc: PDFDocument) => Promise<Record<string, PDFDict | PDFRef>>;

/** A 500 by 400 page whose only content stream is `content`, saved and loaded again. */
export async function textPage(content: string, fonts: FontBuilder): Promise<GlyphPage> {
  const source = await PDFDocument.create();
  source.registerFontkit(fontkit);
  const page = source.addPage([500, PAGE_HEIGHT]);
  const entries = await fonts(source);
  page.node.set(PDFName.of("Contents"), source.context.register(source.context.flateStream(content)));
  const resources = page.node.Resources() ?? source.context.obj({});
  const fontDict = source.context.obj({}) as PDFDict;
  for (const [name, font] of Object.entries(entries)) fontDict.set(PDFName.of(name), font);
  resources.set(PDFName.of("Font"), fontDict);
  page.node.set(PDFName.of("Resources"), resources);
  const bytes = await source.save({ useObjectStreams: false });
  return { bytes, pdfDoc: await PDFDocument.load(bytes) };
}

/** Standard Helvetica as the PDF library writes it: WinAnsiEncoding, no /Widths. */
export const helveticaFont: FontBuilder = async (pdfDoc) => ({
  F1: pdfDoc.context.register(
    pdfDoc.context.obj({
      Type: "Font",
      Subtype: "Type1",
      BaseFont: "Helvetica",
      Encoding: "WinAnsiEncoding",
    }),
  ),
});

interface LiberationGlyphs {
  /** The hex of the glyph ids that show `text` in the embedded font. */
  glyphHex(text: string): string;
}

/**
 * Liberation Sans embedded whole as a Type0 Identity-H font /F1 whose
 * ToUnicode map and /W cover `characters`.
 */
export function liberationIdentityH(characters: string): { glyphs: LiberationGlyphs; build: FontBuilder } {
  const fontBytes = new Uint8Array(readFileSync(LIBERATION_SANS));
  const program = fontkit.create(Buffer.from(fontBytes)) as unknown as {
    glyphForCodePoint(codePoint: number): { id: number };
  };
  const glyphHex = (text: string): string =>
    Array.from(text, (character) =>
      program
        .glyphForCodePoint(character.codePointAt(0) ?? 0)
        .id.toString(16)
        .padStart(4, "0"),
    ).join("");
  const build: FontBuilder = async (pdfDoc) => {
    const font = await pdfDoc.embedFont(fontBytes, { subset: false });
    // Drawing the characters once puts them in the font's ToUnicode map and
    // /W; the page's content is replaced afterwards.
    pdfDoc.getPage(0).drawText(characters, { x: 0, y: 0, size: 1, font });
    return { F1: font.ref };
  };
  return { glyphs: { glyphHex }, build };
}

/** One character as mutool's structured text reports it. */
export interface PlacedCharacter {
  text: string;
  origin: Point;
  /** From the origin to the end of the advance. */
  advance: Point;
}

const CHAR_PATTERN = /<char quad="([^"]+)" x="([^"]+)" y="([^"]+)"[^>]* c="([^"]*)"\/>/gu;

function unescapeXml(text: string): string {
  return text
    .replace(/&lt;/gu, "<")
    .replace(/&gt;/gu, ">")
    .replace(/&quot;/gu, '"')
    .replace(/&apos;/gu, "'")
    .replace(/&amp;/gu, "&");
}

/** mutool's characters of page 1 in PDF user space (y up), in the order it reads them. */
export function mutoolCharacters(bytes: Uint8Array): PlacedCharacter[] {
  const xml = withTempPdf(bytes, (path) => runTool("mutool", ["draw", "-F", "stext", "-o", "-", path, "1"]));
  return [...xml.matchAll(CHAR_PATTERN)].map((match) => {
    // quad: upper-left, upper-right, lower-left, lower-right, y down.
    const q = match[1].split(" ").map(Number);
    return {
      text: Buffer.from(unescapeXml(match[4]), "latin1").toString("utf8"),
      origin: { x: Number(match[2]), y: PAGE_HEIGHT - Number(match[3]) },
      advance: { x: q[6] - q[4], y: -(q[7] - q[5]) },
    };
  });
}

export interface LaidOutPage {
  glyphs: GlyphBox[];
  characters: PlacedCharacter[];
  /** Each show operation with its own glyphs. */
  shows: { operation: ContentStreamOperation; glyphs: GlyphBox[] }[];
}

function pageContent(pdfDoc: PDFDocument): string {
  const contents = pdfDoc.getPage(0).node.lookup(PDFName.of("Contents"));
  const streams: PDFObject[] =
    contents instanceof PDFArray
      ? contents.asArray().map((item) => pdfDoc.context.lookup(item) as PDFObject)
      : [contents as PDFObject];
  return streams.map((stream) => latin1BytesToString(decodePdfStreamBytes(stream as PDFStream))).join("\n");
}

/**
 * Walks page 1's content with our geometry state, measuring each font with
 * `resolveFontMetrics` and decoding through its codec; answers every glyph
 * with our reading of its baseline origin and advance.
 */
export function layOutPage(pdfDoc: PDFDocument): LaidOutPage {
  const resources = pdfDoc.getPage(0).node.Resources() as PDFDict;
  const fonts = resources.lookup(PDFName.of("Font"), PDFDict);
  const codecs = createFontTextCodecCache();
  const state = createGeometryState();
  let fontName = "";
  const metricsByName = new Map<string, FontMetrics | undefined>();
  const resolveFont = (name: string): FontMetrics | undefined => {
    fontName = name;
    if (!metricsByName.has(name)) metricsByName.set(name, resolveFontMetrics(fonts.lookup(PDFName.of(name), PDFDict)));
    return metricsByName.get(name);
  };
  const glyphs: GlyphBox[] = [];
  const characters: PlacedCharacter[] = [];
  const shows: LaidOutPage["shows"] = [];
  for (const operation of parseContentStreamOperations(pageContent(pdfDoc))) {
    if (!TEXT_SHOWING_OPERATORS.has(operation.operator)) {
      if (!applyGeometryOperator(state, operation, resolveFont)) throw new Error(`malformed ${operation.operator}`);
      continue;
    }
    const codec = resolveFontTextCodec(resources, fontName, codecs);
    const laidOut = layoutShowOperation(
      state,
      operation,
      (bytes) => codec?.decodeBytes(bytes) ?? latin1BytesToString(bytes),
    );
    if (!laidOut) throw new Error(`no layout for ${operation.operator}`);
    shows.push({ operation, glyphs: laidOut });
    const { ascent, descent } = state.graphics.fontMetrics as FontMetrics;
    const share = -descent / (ascent - descent);
    for (const glyph of laidOut) {
      const [bottomLeft, bottomRight, , topLeft] = glyph.quad;
      glyphs.push(glyph);
      characters.push({
        text: glyph.text,
        origin: {
          x: bottomLeft.x + (topLeft.x - bottomLeft.x) * share,
          y: bottomLeft.y + (topLeft.y - bottomLeft.y) * share,
        },
        advance: { x: bottomRight.x - bottomLeft.x, y: bottomRight.y - bottomLeft.y },
      });
    }
  }
  return { glyphs, characters, shows };
}

/** The largest coordinate difference between two placements of the same characters. */
export function largestPlacementError(ours: readonly PlacedCharacter[], theirs: readonly PlacedCharacter[]): number {
  if (ours.length !== theirs.length) throw new Error(`${ours.length} glyphs against ${theirs.length} characters`);
  let worst = 0;
  ours.forEach((character, index) => {
    const other = theirs[index];
    if (character.text !== other.text)
      throw new Error(`glyph ${index} is "${character.text}", mutool reads "${other.text}"`);
    worst = Math.max(
      worst,
      Math.abs(character.origin.x - other.origin.x),
      Math.abs(character.origin.y - other.origin.y),
      Math.abs(character.advance.x - other.advance.x),
      Math.abs(character.advance.y - other.advance.y),
    );
  });
  return worst;
}
