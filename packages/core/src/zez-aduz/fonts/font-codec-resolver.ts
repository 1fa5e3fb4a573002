// Finding the codec of the font a Tf operation selects, built once per font
// for the walk that owns the cache, and the text a show operation displays
// through that codec.

import { PdfEngineError } from "../contracts/engine-error";
import type { ContentStreamOperation } from "../operations/operations";
import { PDFDict, PDFName, PDFRef } from "../streams/pdf-library";
import { decodePdfContentStringTokenBytes, extractTextShownByOperation } from "../operations/string-tokens";
import type { ContentStreamToken } from "../syntax/tokenizer";
import { type PdfFontFacts, readPdfFontFacts } from "./font-facts";
import type { FontTextCodec } from "./font-text-codec";
import { buildSimpleFontEncodingCodec } from "./simple-font-codec";
import { buildToUnicodeFontCodec } from "./to-unicode-codec";

const FONT = PDFName.of("Font");

/**
 * The codecs one walk has built: by resources dictionary and font name, and
 * by font dictionary, so that a font reached through several resources
 * dictionaries is one codec and its extensions never overwrite each other.
 */
export interface FontTextCodecCache {
  byResources: WeakMap<PDFDict, Map<string, FontTextCodec | undefined>>;
  byFont: WeakMap<PDFDict, FontTextCodec | undefined>;
}

/** A new, empty cache; each walk makes its own. */
export function createFontTextCodecCache(): FontTextCodecCache {
  return { byResources: new WeakMap(), byFont: new WeakMap() };
}

function buildFontTextCodec(font: PDFDict, fontResourceName: string, fontRef: unknown): FontTextCodec | undefined {
  try {
    return buildToUnicodeFontCodec(font) ?? buildSimpleFontEncodingCodec(font);
  } catch (error) {
    const cause = error instanceof Error ? error.message : String(error);
    throw new PdfEngineError(
      `font /${fontResourceName} could not be read: ${cause}`,
      fontRef instanceof PDFRef ? { objectRef: fontRef.toString() } : {},
    );
  }
}

/**
 * The codec of the font named `fontResourceName` in the /Font dictionary of
 * `resources`: the ToUnicode codec when one can be built, else the
 * simple-font codec, else undefined (the caller then reads bytes as
 * Latin-1). Fails with a PdfEngineError naming the font (and its object)
 * when the font's ToUnicode stream cannot be decoded or its CMap or /W
 * passes a bound; a failure is not cached.
 */
export function resolveFontTextCodec(
  resources: PDFDict | undefined,
  fontResourceName: string,
  cache: FontTextCodecCache,
): FontTextCodec | undefined {
  if (!resources) return undefined;
  let byName = cache.byResources.get(resources);
  if (!byName) {
    byName = new Map();
    cache.byResources.set(resources, byName);
  }
  if (byName.has(fontResourceName)) return byName.get(fontResourceName);
  const fonts = resources.lookup(FONT);
  const key = PDFName.of(fontResourceName);
  const font = fonts instanceof PDFDict ? fonts.lookup(key) : undefined;
  let codec: FontTextCodec | undefined;
  if (font instanceof PDFDict) {
    codec = cache.byFont.has(font)
      ? cache.byFont.get(font)
      : buildFontTextCodec(font, fontResourceName, (fonts as PDFDict).get(key));
    cache.byFont.set(font, codec);
  }
  byName.set(fontResourceName, codec);
  return codec;
}

/** For a Tf operation, the value of its first name operand (as written); undefined otherwise. */
export function getFontResourceNameFromTf(operation: ContentStreamOperation): string | undefined {
  if (operation.operator !== "Tf") return undefined;
  const name = operation.operands.find((operand) => operand.kind === "name");
  return typeof name?.value === "string" ? name.value : undefined;
}

function decodeStringOperand(token: ContentStreamToken | undefined, codec: FontTextCodec): string {
  const bytes = token ? decodePdfContentStringTokenBytes(token) : null;
  return bytes ? codec.decodeBytes(bytes) : "";
}

/**
 * The text a show operation displays. Without a codec, each byte is read as
 * Latin-1. With one: Tj, ' and " decode their last operand ("" when it is
 * missing or not a string) and TJ the concatenation of its strings. Null
 * for an operator that shows no text.
 */
export function extractTextShownByOperationWithFontCodec(
  operation: ContentStreamOperation,
  codec: FontTextCodec | undefined,
): string | null {
  if (!codec) return extractTextShownByOperation(operation);
  switch (operation.operator) {
    case "Tj":
    case "'":
    case '"':
      return decodeStringOperand(operation.operands[operation.operands.length - 1], codec);
    case "TJ":
      return operation.operands
        .map((operand) =>
          operand.kind === "literalString" || operand.kind === "hexString" ? decodeStringOperand(operand, codec) : "",
        )
        .join("");
    default:
      return null;
  }
}

/** The facts of each font one walk met, by font dictionary. */
export type FontFactsCache = WeakMap<PDFDict, PdfFontFacts>;

/**
 * The facts of the font named `fontResourceName` in the /Font dictionary of
 * `resources` (with its codec, for the glyph test); undefined when the name
 * names no font dictionary.
 */
export function resolveFontFacts(
  resources: PDFDict | undefined,
  fontResourceName: string,
  codec: FontTextCodec | undefined,
  cache: FontFactsCache,
): PdfFontFacts | undefined {
  const fonts = resources?.lookup(FONT);
  const font = fonts instanceof PDFDict ? fonts.lookup(PDFName.of(fontResourceName)) : undefined;
  if (!(font instanceof PDFDict)) return undefined;
  let facts = cache.get(font);
  if (!facts) {
    facts = readPdfFontFacts(font, codec);
    cache.set(font, facts);
  }
  return facts;
}
