// What the Word export reads of a PDF through pdf.js: positioned text
// items, the page's Link and markup annotations, and the image XObjects it
// paints with the full transform in force at the paint, encoded as PNG.

import { multiply, walkOperatorList, type Matrix, type OperatorCodes } from "./operator-walk";
import { loadPdfImage, type DecodedImage, type ImagePage } from "./image-extraction";
import {
  assembleParagraphs,
  detectLists,
  matchAnnotations,
  mergeAdjacentTextItems,
  type AnnotationRecord,
  type ParagraphBlock,
  type TextItem,
} from "./docx-layout";
import { encodeRgbaPng, rgbaFromImageData } from "./png-encode";
import { itemExtent, pageLayout, regionRank } from "./docx-columns";
import { attachScripts, spaceWidths, type BlankItem } from "./docx-scripts";
import { readableSymbols } from "./docx-symbols";

export interface ImageRecord {
  /** The PNG file's bytes. */
  data: Uint8Array;
  x: number;
  y: number;
  width: number;
  height: number;
  pageIndex: number;
  /** Its column or band in the page's order (docx-columns). */
  region?: number;
}

export interface ExtractedData {
  paragraphs: ParagraphBlock[];
  tables: never[];
  images: ImageRecord[];
  pageCount: number;
}

/** What the export reads of a pdf.js page. */
export interface DocxPdfPage extends ImagePage {
  view: number[];
  getTextContent(): Promise<{ items: unknown[]; styles: Record<string, { fontFamily?: string }> }>;
  getAnnotations(): Promise<Array<Record<string, unknown>>>;
}

export interface DocxPdfDocument {
  numPages: number;
  getPage(n: number): Promise<DocxPdfPage>;
}

/** Encodes one decoded image as PNG bytes, or null when it cannot. */
export type ImageEncoder = (image: DecodedImage) => Promise<Uint8Array | null>;

export interface ExtractOptions {
  ops: OperatorCodes & { paintImageXObject: number };
  encodeImage?: ImageEncoder;
  onStatus?: (message: string) => void;
  imageTimeoutMs?: number;
  /**
   * Runs the reading of page `pageNumber` under the caller's page bound;
   * its rejection (a page past the bound) fails the conversion.
   */
  boundPage?: <T>(pageNumber: number, read: () => Promise<T>) => Promise<T>;
}

const unbounded = <T>(_pageNumber: number, read: () => Promise<T>) => read();

// A blank item between two items within this many points of one baseline separates them.
const SAME_BASELINE = 6;

const KEPT_ANNOTATIONS = new Set(["Link", "Highlight", "Underline", "StrikeOut"]);

/** PNG bytes of an image's RGBA, RGB or gray pixel data; null for a bitmap or another layout. */
export async function encodeImageDataAsPng(image: DecodedImage): Promise<Uint8Array | null> {
  const { width = 0, height = 0, data } = image;
  if (!data || width <= 0 || height <= 0) return null;
  const rgba = rgbaFromImageData(width, height, data);
  return rgba ? encodeRgbaPng(width, height, rgba) : null;
}

interface RawTextItem {
  str?: unknown;
  transform?: unknown;
  width?: unknown;
  fontName?: unknown;
  hasEOL?: unknown;
}

/** A text item as the export uses it, or null for a blank or non-text entry. */
export function textItemOf(
  raw: RawTextItem,
  styles: Record<string, { fontFamily?: string }>,
  pageHeight: number,
  pageIndex: number,
): TextItem | null {
  if (typeof raw.str !== "string" || raw.str.trim() === "") return null;
  const t = Array.isArray(raw.transform) ? raw.transform.map(Number) : [];
  const fontSize = t.length >= 4 ? Math.max(Math.hypot(t[0], t[1]), Math.hypot(t[2], t[3]), Math.abs(t[3])) : 0;
  const family = typeof raw.fontName === "string" ? styles[raw.fontName]?.fontFamily : undefined;
  return {
    text: raw.str,
    fontName: family || "unknown",
    fontSize,
    x: Number(t[4] ?? 0),
    y: pageHeight - Number(t[5] ?? 0),
    width: typeof raw.width === "number" ? raw.width : 0,
    hasEOL: raw.hasEOL === true,
    pageIndex,
  };
}

function colourText(colour: unknown): string | null {
  if (!colour || typeof (colour as ArrayLike<number>).length !== "number" || (colour as ArrayLike<number>).length < 3)
    return null;
  const [r, g, b] = Array.from(colour as ArrayLike<number>);
  return `rgb(${r}, ${g}, ${b})`;
}

/** The page's Link, Highlight, Underline and StrikeOut annotations; none when they cannot be read. */
export async function pageAnnotations(
  page: DocxPdfPage,
  pageHeight: number,
  pageIndex: number,
): Promise<AnnotationRecord[]> {
  let list: Array<Record<string, unknown>>;
  try {
    list = await page.getAnnotations();
  } catch {
    return [];
  }
  return list
    .filter((annotation) => KEPT_ANNOTATIONS.has(String(annotation.subtype)))
    .map((annotation) => {
      const [x1, y1, x2, y2] = (annotation.rect as number[] | undefined) ?? [0, 0, 0, 0];
      return {
        subtype: annotation.subtype as AnnotationRecord["subtype"],
        rect: {
          x1: Math.min(x1, x2),
          y1: pageHeight - Math.max(y1, y2),
          x2: Math.max(x1, x2),
          y2: pageHeight - Math.min(y1, y2),
        },
        url: typeof annotation.url === "string" ? annotation.url : null,
        color: colourText(annotation.color),
        pageIndex,
      };
    });
}

/**
 * Every image XObject the page paints, placed by the transform in force at
 * its paint (every cm before it, not only the nearest): width and height
 * are the lengths of the unit square's sides, x and y its top left.
 */
export async function pageImages(
  page: DocxPdfPage,
  pageHeight: number,
  pageIndex: number,
  options: ExtractOptions,
): Promise<ImageRecord[]> {
  const list = await page.getOperatorList();
  const paints: Array<{ id: unknown; matrix: Matrix }> = [];
  walkOperatorList(list, options.ops, {
    onOperation(fn, args, state) {
      if (fn === options.ops.paintImageXObject)
        paints.push({ id: (args as unknown[] | null)?.[0], matrix: [...state.matrix] as Matrix });
    },
  });
  const encode = options.encodeImage ?? encodeImageDataAsPng;
  const records: ImageRecord[] = [];
  for (const { id, matrix } of paints) {
    try {
      const { image } = await loadPdfImage(page, id, options.imageTimeoutMs);
      if (!image) continue;
      const data = await encode(image);
      if (!data) continue;
      const [a, b, c, d, e, f] = multiply(matrix, [1, 0, 0, 1, 0, 0]);
      const width = Math.hypot(a, b);
      const height = Math.hypot(c, d);
      if (!(width > 0) || !(height > 0)) continue;
      records.push({ data, x: e, y: pageHeight - f - height, width, height, pageIndex });
    } catch (error) {
      console.warn(
        `The Word export skipped an image on page ${pageIndex}:`,
        error instanceof Error ? error.message : error,
      );
    }
  }
  return records;
}

/**
 * Tags the items and images of one page with their region (column or band)
 * of the page's layout, so that each column is read before the next.
 */
export function placeInColumns(items: TextItem[], images: ImageRecord[]): void {
  const layout = pageLayout(items, images);
  for (const item of items) {
    const [start, end] = itemExtent(item);
    item.region = regionRank(layout, item.x, item.y, end - start);
  }
  for (const image of images) image.region = regionRank(layout, image.x, image.y, image.width);
}

/** The font's own name, once the operator list has loaded it; undefined otherwise. */
function fontFace(page: DocxPdfPage, fontId: string): string | undefined {
  try {
    // A font's entry in the shared objects, once loaded, tells its own name.
    const store = page.commonObjs as ImagePage["commonObjs"] & { has?(id: string): boolean };
    if (!fontId || typeof store?.has !== "function" || !store.has(fontId)) return undefined;
    const name = (store.get(fontId) as { name?: unknown } | null)?.name;
    return typeof name === "string" ? name : undefined;
  } catch {
    return undefined;
  }
}

interface PageRead {
  items: TextItem[];
  annotations: AnnotationRecord[];
  images: ImageRecord[];
}

async function readPage(pdf: DocxPdfDocument, n: number, options: ExtractOptions): Promise<PageRead> {
  const page = await pdf.getPage(n);
  try {
    const pageHeight = page.view[3] - page.view[1];
    // The three reads are asked for at once, so pdf.js's worker is never idle between them.
    const [content, annotations, images] = await Promise.all([
      page.getTextContent(),
      pageAnnotations(page, pageHeight, n),
      pageImages(page, pageHeight, n, options),
    ]);
    const items: TextItem[] = [];
    const fonts: Array<{ fontId: string; text: string }> = [];
    const blanks: BlankItem[] = [];
    let blankBefore = false;
    for (const raw of content.items as RawTextItem[]) {
      const item = textItemOf(raw, content.styles ?? {}, pageHeight, n);
      const fontId = typeof raw.fontName === "string" ? raw.fontName : "";
      const face = item ? fontFace(page, fontId) : undefined;
      // Symbol-font codes read as their characters; picture glyphs without one are left out.
      if (item) item.text = readableSymbols(item.text, face);
      if (item && item.text.trim() !== "") {
        // Across a change of font, the blank the rendering library read between two items is a space.
        const last = items[items.length - 1];
        const lastFont = fonts[fonts.length - 1]?.fontId;
        if (blankBefore && last && lastFont !== fontId && Math.abs(last.y - item.y) < SAME_BASELINE)
          item.spaceBefore = true;
        blankBefore = false;
        items.push(item);
        fonts.push({ fontId, text: item.text });
        item.face = face;
      } else if (!item && typeof raw.str === "string" && raw.str !== "" && typeof raw.width === "number") {
        const t = Array.isArray(raw.transform) ? raw.transform.map(Number) : [];
        if (t.length >= 4) blanks.push({ fontId, width: raw.width, fontSize: Math.hypot(t[0], t[1]) });
        blankBefore = raw.width > 0;
      }
    }
    const spaces = spaceWidths(fonts, blanks);
    items.forEach((item, k) => {
      if (spaces.has(fonts[k].fontId)) item.spaceEm = spaces.get(fonts[k].fontId);
    });
    attachScripts(items);
    placeInColumns(items, images);
    return { items, annotations, images };
  } finally {
    page.cleanup?.();
  }
}

/**
 * Text, annotations and images of every page, assembled into paragraph
 * blocks. The next page is read while the current one finishes, so at most
 * two pages are in hand at once.
 */
export async function extractPdfData(pdf: DocxPdfDocument, options: ExtractOptions): Promise<ExtractedData> {
  const items: TextItem[] = [];
  const annotations: AnnotationRecord[] = [];
  const images: ImageRecord[] = [];
  const bound = options.boundPage ?? unbounded;
  const read = (n: number) => bound(n, () => readPage(pdf, n, options));
  let next: Promise<PageRead> | null = pdf.numPages >= 1 ? read(1) : null;
  for (let n = 1; n <= pdf.numPages; n++) {
    options.onStatus?.(`Processing page ${n} of ${pdf.numPages}...`);
    const current = next!;
    next = n < pdf.numPages ? read(n + 1) : null;
    // A failed page fails the conversion; the read already under way is awaited so it does not reject unheard.
    const page = await current.catch(async (error) => {
      await next?.catch(() => {});
      throw error;
    });
    items.push(...page.items);
    annotations.push(...page.annotations);
    images.push(...page.images);
  }
  const pieces = matchAnnotations(mergeAdjacentTextItems(items), annotations);
  return { paragraphs: detectLists(assembleParagraphs(pieces)), tables: [], images, pageCount: pdf.numPages };
}
