// Advance widths and vertical extents of the fonts a page shows text in,
// read strictly: a font whose widths cannot all be trusted has no metrics,
// so its glyphs are never placed on a guess.

import { PDFArray, PDFName, PDFNumber, type PDFDict, type PDFObject } from "../streams/pdf-library";
import {
  lookupDescendantFont,
  lookupDict,
  lookupEntry,
  lookupNameText,
  lookupNumber,
  readFontEncoding,
  SIMPLE_FONT_SUBTYPES,
} from "../fonts/font-entries";
import { readCidWidths, readSimpleFontWidths } from "../fonts/font-widths";
import { loadStandardFont, resolveStandardFontAlias, standardBaseGlyphNames } from "./standard-font-metrics";

/** The metrics of one font, in thousandths of an em. */
export interface FontMetrics {
  bytesPerCode: 1 | 2;
  /** The advance of a code; undefined when unknown. */
  widthOf(code: number): number | undefined;
  ascent: number;
  /** Never above 0. */
  descent: number;
}

const DEFAULT_ASCENT = 900;
const DEFAULT_DESCENT = -250;
const MAX_CID_RANGE = 65_535;
const MIN_ASCENT = 500;
const MAX_ASCENT = 1500;
const MIN_DESCENT = -600;
const MAX_TYPE3_EXTENT = 3000;
const MATRIX_SKEW_TOLERANCE = 1e-9;
const THOUSANDTHS = 1000;
const CODE_COUNT = 256;

function numberAt(array: PDFArray, index: number): number | undefined {
  if (index >= array.size()) return undefined;
  const value = array.lookup(index);
  return value instanceof PDFNumber && Number.isFinite(value.asNumber()) ? value.asNumber() : undefined;
}

/** Every element of an array as a number, or undefined when one is not. */
function numbersOf(value: PDFObject | undefined): number[] | undefined {
  if (!(value instanceof PDFArray)) return undefined;
  const numbers: number[] = [];
  for (let index = 0; index < value.size(); index += 1) {
    const number = numberAt(value, index);
    if (number === undefined) return undefined;
    numbers.push(number);
  }
  return numbers;
}

function isCid(value: number | undefined): value is number {
  return value !== undefined && Number.isInteger(value) && value >= 0;
}

/**
 * True when a /W array is wholly well formed: `c [w ...]` with numbers
 * only, or `first last w` over at most 65,535 CIDs. An absent /W is.
 */
function isStrictCidWidthArray(w: PDFObject | undefined): boolean {
  if (w === undefined) return true;
  if (!(w instanceof PDFArray)) return false;
  let index = 0;
  while (index < w.size()) {
    const first = numberAt(w, index);
    if (!isCid(first)) return false;
    const next = index + 1 < w.size() ? w.lookup(index + 1) : undefined;
    if (next instanceof PDFArray) {
      if (numbersOf(next) === undefined) return false;
      index += 2;
      continue;
    }
    const last = numberAt(w, index + 1);
    if (!isCid(last) || numberAt(w, index + 2) === undefined) return false;
    if (last - first + 1 > MAX_CID_RANGE) return false;
    index += 3;
  }
  return true;
}

/** The descriptor's /Ascent and /Descent when plausible, else 900 and -250. */
function descriptorExtents(descriptor: PDFDict | undefined): { ascent: number; descent: number } {
  const ascent = descriptor ? lookupNumber(descriptor, "Ascent") : undefined;
  const descent = descriptor ? lookupNumber(descriptor, "Descent") : undefined;
  return {
    ascent: ascent !== undefined && ascent >= MIN_ASCENT && ascent <= MAX_ASCENT ? ascent : DEFAULT_ASCENT,
    descent: descent !== undefined && descent >= MIN_DESCENT && descent <= 0 ? descent : DEFAULT_DESCENT,
  };
}

function type0Metrics(font: PDFDict): FontMetrics | undefined {
  if (lookupNameText(font, "Encoding") !== "Identity-H") return undefined;
  const descendant = lookupDescendantFont(font);
  if (!descendant || !isStrictCidWidthArray(lookupEntry(descendant, "W"))) return undefined;
  let widths;
  try {
    widths = readCidWidths(descendant);
  } catch {
    // More widths than the reader takes: the font is not measured.
    return undefined;
  }
  const dw = lookupEntry(descendant, "DW");
  if (dw !== undefined && !(dw instanceof PDFNumber && Number.isFinite(dw.asNumber()))) return undefined;
  const { widthMap, defaultWidth } = widths;
  return {
    bytesPerCode: 2,
    widthOf: (code) => widthMap.get(code) ?? defaultWidth,
    ...descriptorExtents(lookupDict(descendant, "FontDescriptor")),
  };
}

function type3Extents(bbox: number[] | undefined, yScale: number): { ascent: number; descent: number } {
  if (!bbox || bbox.length !== 4 || bbox[1] === bbox[3]) return { ascent: DEFAULT_ASCENT, descent: DEFAULT_DESCENT };
  const bottom = bbox[1] * yScale * THOUSANDTHS;
  const top = bbox[3] * yScale * THOUSANDTHS;
  const ascent = Math.max(bottom, top);
  const descent = Math.min(bottom, top);
  return {
    ascent: ascent > 0 && ascent <= MAX_TYPE3_EXTENT ? ascent : DEFAULT_ASCENT,
    descent: descent <= 0 && descent >= -MAX_TYPE3_EXTENT ? descent : DEFAULT_DESCENT,
  };
}

function type3Metrics(font: PDFDict): FontMetrics | undefined {
  const matrix = numbersOf(lookupEntry(font, "FontMatrix"));
  if (!matrix || matrix.length !== 6) return undefined;
  if (Math.abs(matrix[1]) > MATRIX_SKEW_TOLERANCE || Math.abs(matrix[2]) > MATRIX_SKEW_TOLERANCE) return undefined;
  const widths = numbersOf(lookupEntry(font, "Widths"));
  if (!widths) return undefined;
  const firstChar = lookupNumber(font, "FirstChar") ?? 0;
  const scale = matrix[0] * THOUSANDTHS;
  return {
    bytesPerCode: 1,
    widthOf: (code) => (widths[code - firstChar] ?? 0) * scale,
    ...type3Extents(numbersOf(lookupEntry(font, "FontBBox")), matrix[3]),
  };
}

/** /Differences over a copy of the base names: a number sets the next code, each name takes it and counts up. */
function applyDifferences(names: (string | undefined)[], differences: PDFArray | undefined): void {
  if (!differences) return;
  let code: number | undefined;
  for (let index = 0; index < differences.size(); index += 1) {
    const entry = differences.lookup(index);
    if (entry instanceof PDFNumber) {
      code = Math.trunc(entry.asNumber());
    } else if (entry instanceof PDFName && code !== undefined) {
      if (code >= 0 && code < CODE_COUNT) names[code] = entry.decodeText();
      code += 1;
    }
  }
}

function clamp(value: number | void, low: number, high: number, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.min(high, Math.max(low, value)) : fallback;
}

function standardFontMetrics(font: PDFDict): FontMetrics | undefined {
  const standard = resolveStandardFontAlias(lookupNameText(font, "BaseFont"));
  if (!standard) return undefined;
  const metrics = loadStandardFont(standard);
  const encoding = readFontEncoding(font);
  const names = [...standardBaseGlyphNames(standard, encoding.name)];
  applyDifferences(names, encoding.differences);
  return {
    bytesPerCode: 1,
    widthOf: (code) => {
      const name = names[code];
      const width = name === undefined ? undefined : metrics.getWidthOfGlyph(name);
      return typeof width === "number" ? width : undefined;
    },
    ascent: clamp(metrics.Ascender, MIN_ASCENT, MAX_ASCENT, DEFAULT_ASCENT),
    descent: clamp(metrics.Descender, MIN_DESCENT, 0, DEFAULT_DESCENT),
  };
}

function simpleFontMetrics(font: PDFDict): FontMetrics | undefined {
  if (!numbersOf(lookupEntry(font, "Widths"))) return standardFontMetrics(font);
  const widthOf = readSimpleFontWidths(font);
  const descriptor = lookupDict(font, "FontDescriptor");
  return { bytesPerCode: 1, widthOf: (code) => widthOf(code) ?? 0, ...descriptorExtents(descriptor) };
}

// A /FontMatrix scale beyond this is taken as this, so estimates stay finite.
const MAX_EM_SCALE = 10_000;

/**
 * How far the font's glyphs may reach in ems of the font size: the largest
 * entry of the linear part of /FontMatrix times 1000 (1 for the usual
 * 0.001), at least 1; 1 without a usable /FontMatrix.
 */
export function fontEmScale(fontDict: PDFDict): number {
  const matrix = numbersOf(lookupEntry(fontDict, "FontMatrix"));
  if (!matrix || matrix.length !== 6) return 1;
  const scale = Math.max(...matrix.slice(0, 4).map(Math.abs)) * THOUSANDTHS;
  return Number.isFinite(scale) ? Math.min(MAX_EM_SCALE, Math.max(1, scale)) : 1;
}

/**
 * The metrics of a font dictionary by its /Subtype: Type0 with Identity-H
 * (/W and /DW of its first descendant), Type3 (/Widths through its
 * /FontMatrix), Type1, MMType1 and TrueType (/Widths, else the standard
 * font its base name stands for). Undefined for any other font and for one
 * whose width entries are malformed.
 */
export function resolveFontMetrics(fontDict: PDFDict): FontMetrics | undefined {
  const subtype = lookupNameText(fontDict, "Subtype");
  if (subtype === "Type0") return type0Metrics(fontDict);
  if (subtype === "Type3") return type3Metrics(fontDict);
  if (subtype !== undefined && SIMPLE_FONT_SUBTYPES.has(subtype)) return simpleFontMetrics(fontDict);
  return undefined;
}
