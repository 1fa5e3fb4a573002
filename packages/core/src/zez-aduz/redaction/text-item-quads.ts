// The text items pdf.js extracts from a page, placed on the page: each
// item's quad from its transform, width and height (with a descent below
// the baseline), and the approximate quad of each of its characters when
// the font's own glyph positions are unknown.

import type { PdfJsDocumentOpener } from "../document/pdfjs-opener";
import { quadBounds, type PdfRect } from "./coverage";
import type { Point, Quad } from "./matrix";

/** A pdf.js text item on the page: its text (never empty), quad and bounding rectangle. */
export interface PageTextItem {
  text: string;
  quad: Quad;
  rect: PdfRect;
}

/** The fields of a pdf.js text item that place it. */
export interface PdfJsTextItemLike {
  str?: unknown;
  transform?: unknown;
  width?: unknown;
  height?: unknown;
}

const DEGENERATE_LENGTH = 1e-9;
const DESCENT_FACTOR = 0.25;
const WHITESPACE = /^\s$/u;
const NARROW = new Set(["i", "l", "I", "1", "[", "]", "(", ")", ".", ",", "'", "`", "!", ":", ";"]);
const WIDE = new Set(["m", "w", "M", "W", "@", "#", "%", "&"]);
const WHITESPACE_WEIGHT = 0.45;
const NARROW_WEIGHT = 0.55;
const WIDE_WEIGHT = 1.35;
const CAPITAL_WEIGHT = 1.05;
const CAPITAL = /^[A-Z]$/u;

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function normalised(x: number, y: number): Point | undefined {
  const length = Math.hypot(x, y);
  return length > DEGENERATE_LENGTH ? { x: x / length, y: y / length } : undefined;
}

/**
 * An item's quad from its transform a b c d e f (identity when absent),
 * width and height (0 when absent): u is (a, b) normalised, v is (c, d)
 * normalised (perpendicular to u when degenerate); the quad starts a quarter
 * of the height below the baseline origin and runs width along u and
 * height plus that descent along v.
 */
export function toPdfJsTextQuad(item: PdfJsTextItemLike): Quad {
  const transform = Array.isArray(item.transform) && item.transform.length === 6 ? item.transform : [1, 0, 0, 1, 0, 0];
  const [a, b, c, d, e, f] = transform.map((value, index) => finiteOr(value, index === 0 || index === 3 ? 1 : 0));
  const width = finiteOr(item.width, 0);
  const height = finiteOr(item.height, 0);
  const u = normalised(a, b) ?? { x: 1, y: 0 };
  const v = normalised(c, d) ?? { x: -u.y, y: u.x };
  const descent = DESCENT_FACTOR * height;
  const origin = { x: e - v.x * descent, y: f - v.y * descent };
  const rise = height + descent;
  const along = { x: u.x * width, y: u.y * width };
  const up = { x: v.x * rise, y: v.y * rise };
  return [
    origin,
    { x: origin.x + along.x, y: origin.y + along.y },
    { x: origin.x + along.x + up.x, y: origin.y + along.y + up.y },
    { x: origin.x + up.x, y: origin.y + up.y },
  ];
}

function characterWeight(character: string): number {
  if (WHITESPACE.test(character)) return WHITESPACE_WEIGHT;
  if (NARROW.has(character)) return NARROW_WEIGHT;
  if (WIDE.has(character)) return WIDE_WEIGHT;
  if (CAPITAL.test(character)) return CAPITAL_WEIGHT;
  return 1;
}

function along(from: Point, to: Point, fraction: number): Point {
  return { x: from.x + (to.x - from.x) * fraction, y: from.y + (to.y - from.y) * fraction };
}

/**
 * One quad for each code point of `text`, splitting the item quad by
 * weights (whitespace 0.45; i l I 1 [ ] ( ) . , ' ` ! : ; 0.55; m w M W @
 * # % & 1.35; other capitals 1.05; anything else 1): character k spans the
 * item from the weights before it to the weights including it, along the
 * bottom and the top edge alike.
 */
export function approximateCharacterQuads(text: string, quad: Quad): Quad[] {
  const characters = Array.from(text);
  const weights = characters.map(characterWeight);
  const total = weights.reduce((sum, weight) => sum + weight, 0);
  let before = 0;
  return weights.map((weight) => {
    const start = before / total;
    before += weight;
    const end = before / total;
    return [
      along(quad[0], quad[1], start),
      along(quad[0], quad[1], end),
      along(quad[3], quad[2], end),
      along(quad[3], quad[2], start),
    ];
  });
}

/** A pdf.js text item as a page text item, or undefined when its string is empty. */
export function toPageTextItem(item: PdfJsTextItemLike): PageTextItem | undefined {
  if (typeof item.str !== "string" || item.str === "") return undefined;
  const quad = toPdfJsTextQuad(item);
  return { text: item.str, quad, rect: quadBounds(quad) };
}

/**
 * The text items of each requested page (items with an empty string
 * dropped), read with one pdf.js document over `pdfBytes`; the document and
 * its loading task are destroyed afterwards, also on failure. pdf.js
 * errors reach the caller.
 */
export async function collectPageTextItems(
  pdfBytes: Uint8Array,
  pageNumbers: readonly number[],
  opener: PdfJsDocumentOpener,
): Promise<Map<number, PageTextItem[]>> {
  const byPage = new Map<number, PageTextItem[]>();
  if (pageNumbers.length === 0) return byPage;
  const task = await opener(pdfBytes);
  try {
    const document = await task.promise;
    for (const pageNumber of pageNumbers) {
      const page = await document.getPage(pageNumber);
      const content = await page.getTextContent();
      page.cleanup();
      byPage.set(
        pageNumber,
        (content.items as PdfJsTextItemLike[]).flatMap((item) => toPageTextItem(item) ?? []),
      );
    }
    return byPage;
  } finally {
    await task.destroy();
  }
}
