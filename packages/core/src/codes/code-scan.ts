// Finding QR codes and barcodes in page images with ZXing. One image can
// hold several codes: each one found is blanked out of the luminance image
// so that the next decode finds another, up to a limit, and a code found
// again at the same place ends the scan. Pure: pixels in, codes out.

import {
  BarcodeFormat,
  BinaryBitmap,
  DecodeHintType,
  HybridBinarizer,
  MultiFormatReader,
  NotFoundException,
  RGBLuminanceSource,
  type Result,
} from "@zxing/library";

/** Codes looked for in one image unless the caller says otherwise. */
export const DEFAULT_MAX_CODES = 16;
// The largest image scanned: a 300 dpi A3 page is about 17 megapixels.
export const MAX_SCAN_PIXELS = 40_000_000;
const MIN_PADDING_PX = 6;
const PADDING_SHARE = 0.02;
const BLANK = 255;
const DARK_BELOW = 128;
// Share of a row's columns that must match the decoded row for the row to
// belong to the same bars.
const SAME_BARS_SHARE = 0.9;

/** One code found in an image; bounds and points are fractions of the image size. */
export interface DetectedCode {
  text: string;
  format: string;
  bounds: [number, number, number, number];
  points: Array<[number, number]>;
}

export interface ScanOptions {
  maxCodes?: number;
}

/** Pixels as ImageData holds them: RGBA rows. */
export interface RgbaImage {
  data: Uint8ClampedArray | Uint8Array;
  width: number;
  height: number;
}

/**
 * A reader failure part-way through an image: `codes` holds what was found
 * before it, so a caller can keep them and report the failure.
 */
export class CodeScanError extends Error {
  constructor(
    message: string,
    readonly codes: DetectedCode[],
    options?: { cause?: unknown },
  ) {
    super(message, options);
    this.name = "CodeScanError";
  }
}

function checkedSize(width: number, height: number, bytes: number): void {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width <= 0 || height <= 0) {
    throw new Error("The image has no pixels to scan.");
  }
  if (width * height > MAX_SCAN_PIXELS) throw new Error("The image is too large to scan for codes.");
  if (bytes < width * height * 4) throw new Error("The image data is shorter than its size.");
}

/** One luminance byte per pixel: (306 R + 601 G + 117 B) >> 10. */
export function luminanceOf({ data, width, height }: RgbaImage): Uint8ClampedArray {
  checkedSize(width, height, data.length);
  const luminance = new Uint8ClampedArray(width * height);
  for (let pixel = 0, at = 0; pixel < luminance.length; pixel += 1, at += 4) {
    luminance[pixel] = (306 * data[at] + 601 * data[at + 1] + 117 * data[at + 2]) >> 10;
  }
  return luminance;
}

function decodeOnce(luminance: Uint8ClampedArray, width: number, height: number): Result | null {
  const reader = new MultiFormatReader();
  const hints = new Map<DecodeHintType, unknown>([[DecodeHintType.TRY_HARDER, true]]);
  reader.setHints(hints);
  try {
    return reader.decode(
      new BinaryBitmap(new HybridBinarizer(new RGBLuminanceSource(luminance, width, height))),
      hints,
    );
  } catch (error) {
    if (error instanceof NotFoundException) return null;
    throw error;
  }
}

function formatName(result: Result): string {
  const name = BarcodeFormat[result.getBarcodeFormat()];
  return typeof name === "string" && name !== "" ? name : "UNKNOWN";
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/**
 * The rows of a one-dimensional code. Its detector gives points on the one
 * row it decoded, so the bars are followed up and down from that row for
 * as long as a row shows the same dark and light columns; the code's
 * points then span its full height, and blanking removes it whole instead
 * of one stripe at a time.
 */
export function barRows(
  luminance: Uint8ClampedArray,
  width: number,
  height: number,
  points: Array<[number, number]>,
): Array<[number, number]> {
  const row = clamp(Math.round(points.reduce((sum, [, y]) => sum + y, 0) / points.length), 0, height - 1);
  const left = clamp(Math.floor(Math.min(...points.map(([x]) => x))), 0, width - 1);
  const right = clamp(Math.ceil(Math.max(...points.map(([x]) => x))), left, width - 1);
  const reference = luminance.subarray(row * width + left, row * width + right + 1);
  const sameBars = (other: number) => {
    const start = other * width + left;
    let same = 0;
    for (let column = 0; column < reference.length; column += 1) {
      if (luminance[start + column] < DARK_BELOW === reference[column] < DARK_BELOW) same += 1;
    }
    return same >= SAME_BARS_SHARE * reference.length;
  };
  let top = row;
  while (top > 0 && sameBars(top - 1)) top -= 1;
  let bottom = row;
  while (bottom < height - 1 && sameBars(bottom + 1)) bottom += 1;
  return [
    [left, top],
    [right, top],
    [left, bottom + 1],
    [right, bottom + 1],
  ];
}

const isOneRow = (points: Array<[number, number]>) =>
  points.length > 0 && Math.max(...points.map(([, y]) => y)) - Math.min(...points.map(([, y]) => y)) < 1;

/** The code's points' box widened by the padding and clamped to the image, as fractions. */
export function paddedBounds(
  points: Array<[number, number]>,
  width: number,
  height: number,
): [number, number, number, number] {
  if (points.length === 0) return [0, 0, 1, 1];
  const padding = Math.max(MIN_PADDING_PX, Math.round(PADDING_SHARE * Math.min(width, height)));
  const xs = points.map(([x]) => x);
  const ys = points.map(([, y]) => y);
  const left = clamp(Math.min(...xs) - padding, 0, width);
  const top = clamp(Math.min(...ys) - padding, 0, height);
  const right = clamp(Math.max(...xs) + padding, 0, width);
  const bottom = clamp(Math.max(...ys) + padding, 0, height);
  return [left / width, top / height, (right - left) / width, (bottom - top) / height];
}

function blankBounds(luminance: Uint8ClampedArray, width: number, height: number, [x, y, w, h]: number[]): void {
  const left = clamp(Math.floor(x * width), 0, width);
  const right = clamp(Math.ceil((x + w) * width), 0, width);
  const top = clamp(Math.floor(y * height), 0, height);
  const bottom = clamp(Math.ceil((y + h) * height), 0, height);
  for (let row = top; row < bottom; row += 1) luminance.fill(BLANK, row * width + left, row * width + right);
}

const codeKey = (code: DetectedCode) =>
  [code.format, code.text, ...code.bounds.map((value) => value.toFixed(4))].join(":");

/**
 * The codes in an RGBA image, at most `maxCodes` (16), in the order found.
 * A reader error other than "nothing found" is thrown as a CodeScanError
 * that carries the codes found before it.
 */
export function scanImageDataForCodes(
  image: RgbaImage,
  { maxCodes = DEFAULT_MAX_CODES }: ScanOptions = {},
): DetectedCode[] {
  const { width, height } = image;
  const luminance = luminanceOf(image);
  const codes: DetectedCode[] = [];
  const seen = new Set<string>();
  const limit = Math.max(0, Math.floor(Number(maxCodes) || 0));
  for (let attempt = 0; attempt < limit; attempt += 1) {
    let result: Result | null;
    try {
      result = decodeOnce(luminance, width, height);
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : String(error ?? "Code reader error");
      throw new CodeScanError(message, codes, { cause: error });
    }
    if (!result) break;
    const pixels = (result.getResultPoints() ?? [])
      .filter(Boolean)
      .map((point): [number, number] => [point.getX(), point.getY()]);
    const bounds = paddedBounds(isOneRow(pixels) ? barRows(luminance, width, height, pixels) : pixels, width, height);
    const code: DetectedCode = {
      text: result.getText(),
      format: formatName(result),
      bounds,
      points: pixels.map(([x, y]): [number, number] => [x / width, y / height]),
    };
    const key = codeKey(code);
    if (seen.has(key)) break;
    seen.add(key);
    codes.push(code);
    blankBounds(luminance, width, height, bounds);
  }
  return codes;
}

interface PixelCanvas {
  width: number;
  height: number;
  getContext(
    kind: "2d",
    options?: { willReadFrequently?: boolean },
  ): {
    getImageData(x: number, y: number, width: number, height: number): RgbaImage;
  } | null;
}

/** The codes in a canvas's pixels, read through a 2D context made for frequent reading. */
export function scanCanvasForCodes(canvas: PixelCanvas, options: ScanOptions = {}): DetectedCode[] {
  const context = canvas?.getContext?.("2d", { willReadFrequently: true });
  if (!context) throw new Error("Canvas pixels are unavailable for code scanning.");
  checkedSize(canvas.width, canvas.height, canvas.width * canvas.height * 4);
  return scanImageDataForCodes(context.getImageData(0, 0, canvas.width, canvas.height), options);
}
