// Finds the images a page paints (image XObjects and inline images) in the
// operator list pdf.js builds, waits for each decoded image object, and
// leaves out repeated images by a fingerprint of their pixels or object id.
// Pure: the pages and the operator codes come from the caller's pdf.js.

/** The decoded image object pdf.js hands out for a paint operation. */
export interface DecodedImage {
  width?: number;
  height?: number;
  data?: ArrayLike<number> | null;
  bitmap?: unknown;
  [key: string]: unknown;
}

/** What the core reads of a pdf.js object store (`page.objs`, `page.commonObjs`). */
export interface ObjectStore {
  get(id: string, callback?: (value: unknown) => void): unknown;
}

/** What the core reads of a pdf.js page. */
export interface ImagePage {
  getOperatorList(): Promise<{ fnArray: ArrayLike<number>; argsArray: ArrayLike<unknown> }>;
  objs: ObjectStore;
  commonObjs: ObjectStore;
  cleanup?(): unknown;
}

export interface ImageOperatorCodes {
  paintImageXObject: number;
  paintInlineImageXObject: number;
  [name: string]: number;
}

export type ImageSource = "inline" | "xobject";

export interface ExtractedImage<T = DecodedImage> {
  pageNum: number;
  index: number;
  image: T;
  source: ImageSource;
}

export interface ImageExtractionResult<T = ExtractedImage> {
  images: T[];
  warnings: string[];
  found: number;
  skipped: number;
  duplicates: number;
}

export interface ExtractionOptions<T> {
  deduplicate?: boolean;
  timeoutMs?: number;
  /**
   * Called with each page's images as soon as that page is read; what it
   * answers takes their place in the result, so a caller that encodes
   * here never holds more than one page of decoded images. The page is
   * cleaned up afterwards.
   */
  afterPage?: (images: ExtractedImage[]) => Promise<T[]>;
  /**
   * Reads a page's operator list in the caller's page bound (the page's
   * own reading by default). When it fails, `skipPage` may answer a
   * sentence: the page is then left out with that warning; otherwise the
   * failure ends the extraction.
   */
  operatorList?: (pageNumber: number, page: ImagePage) => Promise<OperatorListLike>;
  skipPage?: (error: unknown, pageNumber: number) => string | null;
}

type OperatorListLike = Awaited<ReturnType<ImagePage["getOperatorList"]>>;

export const DEFAULT_IMAGE_TIMEOUT_MS = 5000;

const FNV_OFFSET_BASIS = 2166136261;
const FNV_PRIME = 16777619;

/** 32-bit FNV-1a of `bytes` as "<byte count>:<hash in hex>". */
export function hashBytes(bytes: ArrayLike<number>): string {
  let hash = FNV_OFFSET_BASIS;
  for (let i = 0; i < bytes.length; i++) {
    hash ^= bytes[i] & 0xff;
    hash = Math.imul(hash, FNV_PRIME) >>> 0;
  }
  return `${bytes.length}:${hash.toString(16)}`;
}

/** The image's fingerprint, or null when it can never be a duplicate. */
export function imageFingerprint(image: DecodedImage, objectId: string | null): string | null {
  if (image.data && image.data.length > 0) return `pixels:${image.width}x${image.height}:${hashBytes(image.data)}`;
  if (image.bitmap && objectId) return `object:${objectId}`;
  return null;
}

function hasUsableData(image: DecodedImage | null | undefined): image is DecodedImage {
  if (!image || !image.width || !image.height) return false;
  return Boolean((image.data && image.data.length > 0) || image.bitmap);
}

/** Waits for object `id` of `store`, failing after `timeoutMs`. */
function waitForObject(store: ObjectStore, id: string, timeoutMs: number): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`Timed out loading PDF image ${id}.`)), timeoutMs);
    try {
      store.get(id, (value) => {
        clearTimeout(timer);
        resolve(value);
      });
    } catch (error) {
      clearTimeout(timer);
      reject(error);
    }
  });
}

/**
 * The decoded image a paint operation's first argument names: an object id
 * ("g_..." in the document-wide objects, others in the page's), waited for
 * at most `timeoutMs`, or the inline image object itself. Shared with the
 * Word export.
 */
export async function loadPdfImage(
  page: Pick<ImagePage, "objs" | "commonObjs">,
  argument: unknown,
  timeoutMs: number = DEFAULT_IMAGE_TIMEOUT_MS,
): Promise<{ image: DecodedImage | null; id: string | null }> {
  if (argument === undefined || argument === null) return { image: null, id: null };
  if (typeof argument !== "string") return { image: argument as DecodedImage, id: null };
  const store = argument.startsWith("g_") ? page.commonObjs : page.objs;
  return { image: (await waitForObject(store, argument, timeoutMs)) as DecodedImage | null, id: argument };
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The images painted on `pageNumbers` (1-based) in page and paint order,
 * each repeated image once when de-duplicating (one set of fingerprints for
 * the whole call), with the counts of occurrences met, skipped and left
 * out as duplicates.
 */
export async function extractDecodedImages<T = ExtractedImage>(
  getPage: (pageNumber: number) => Promise<ImagePage>,
  pageNumbers: readonly number[],
  ops: ImageOperatorCodes,
  options: ExtractionOptions<T> = {},
): Promise<ImageExtractionResult<T>> {
  const deduplicate = options.deduplicate ?? true;
  const timeoutMs = options.timeoutMs ?? DEFAULT_IMAGE_TIMEOUT_MS;
  const result: ImageExtractionResult<T> = { images: [], warnings: [], found: 0, skipped: 0, duplicates: 0 };
  const seen = new Set<string>();
  for (const pageNum of pageNumbers) {
    let page: ImagePage;
    let list: OperatorListLike;
    try {
      page = await getPage(pageNum);
      list = await (options.operatorList ? options.operatorList(pageNum, page) : page.getOperatorList());
    } catch (error) {
      const skipped = options.skipPage?.(error, pageNum) ?? null;
      if (skipped === null) throw error;
      result.warnings.push(skipped);
      continue;
    }
    const pageImages: ExtractedImage[] = [];
    try {
      let counter = 0;
      for (let i = 0; i < list.fnArray.length; i++) {
        const code = list.fnArray[i];
        if (code !== ops.paintImageXObject && code !== ops.paintInlineImageXObject) continue;
        result.found += 1;
        const occurrence = result.found;
        const args = list.argsArray[i] as unknown[] | null;
        let loaded: { image: DecodedImage | null; id: string | null };
        try {
          loaded = await loadPdfImage(page, args?.[0], timeoutMs);
        } catch (error) {
          result.skipped += 1;
          result.warnings.push(`Skipped image ${occurrence} on page ${pageNum}: ${messageOf(error)}`);
          continue;
        }
        if (!hasUsableData(loaded.image)) {
          result.skipped += 1;
          result.warnings.push(`Skipped image ${occurrence} on page ${pageNum}: PDF.js returned no usable image data.`);
          continue;
        }
        const fingerprint = deduplicate ? imageFingerprint(loaded.image, loaded.id) : null;
        if (fingerprint !== null && seen.has(fingerprint)) {
          result.duplicates += 1;
          continue;
        }
        if (fingerprint !== null) seen.add(fingerprint);
        counter += 1;
        pageImages.push({
          pageNum,
          index: counter,
          image: loaded.image,
          source: code === ops.paintInlineImageXObject ? "inline" : "xobject",
        });
      }
      if (options.afterPage) result.images.push(...(await options.afterPage(pageImages)));
      else result.images.push(...(pageImages as unknown as T[]));
    } finally {
      if (options.afterPage) page.cleanup?.();
    }
  }
  return result;
}
