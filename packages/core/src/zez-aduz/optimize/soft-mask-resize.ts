// Soft masks of recompressed images: decoded for resizing, and rewritten at
// the image's new size so that mask and image keep matching.

import { decodeJpegToRgb, imageSizeIsDecodable } from "../images/jpeg-samples";
import { deflateAtLevel } from "../streams/flate-encoder";
import {
  PDFDict,
  PDFName,
  PDFNumber,
  PDFRawStream,
  type PDFDocument,
  type PDFRef,
  type PDFStream,
} from "../streams/pdf-library";
import { decodePdfStreamBytes, extractPdfStreamFilterNames, getPdfStreamEncodedBytes } from "../streams/stream-filters";
import type { ImageBufferPool } from "./image-buffer-pool";
import { downsampleGrayImage } from "./image-downsample";

export interface DecodedSoftMask {
  width: number;
  height: number;
  alpha: Uint8Array;
}

const DEFAULT_FLATE_LEVEL = 6;
const REWRITTEN_KEYS: readonly string[] = [
  "Length",
  "Filter",
  "DecodeParms",
  "Width",
  "Height",
  "BitsPerComponent",
  "ColorSpace",
];
const RGBA_BYTES = 4;

function dimension(mask: PDFStream, key: string): number {
  const value = mask.dict.lookup(PDFName.of(key));
  return value instanceof PDFNumber ? value.asNumber() : 0;
}

/**
 * The mask's alpha, one byte a pixel, or undefined: Width and Height from
 * its dictionary (absent or zero gives none); a DCT mask decoded and its
 * first channel kept; any other decoded through its filters, taken as it
 * is when it has width x height bytes, or every fourth byte when it has
 * four times that. Any other length, or any failure, gives none. A DCT
 * mask is decoded in the pool's buffers when there is one ("scratch").
 */
export function decodeSoftMaskForDownsample(mask: PDFStream, pool?: ImageBufferPool): DecodedSoftMask | undefined {
  const width = dimension(mask, "Width");
  const height = dimension(mask, "Height");
  if (!(width > 0) || !(height > 0) || !imageSizeIsDecodable(width, height, RGBA_BYTES)) return undefined;
  const pixels = width * height;
  try {
    const filters = extractPdfStreamFilterNames(mask);
    if (filters.length === 1 && filters[0] === "DCTDecode") {
      const decoded = decodeJpegToRgb(getPdfStreamEncodedBytes(mask), width, height, pool?.decoderAllocate("scratch"));
      if (decoded.width !== width || decoded.height !== height) return undefined;
      const alpha = new Uint8Array(pixels);
      for (let pixel = 0; pixel < pixels; pixel += 1) alpha[pixel] = decoded.rgb[pixel * 3];
      return { width, height, alpha };
    }
    const bytes = decodePdfStreamBytes(mask, { maxDecodedBytes: pixels * RGBA_BYTES + height + 1024 });
    if (bytes.length === pixels) return { width, height, alpha: bytes };
    if (bytes.length !== pixels * RGBA_BYTES) return undefined;
    const alpha = new Uint8Array(pixels);
    for (let pixel = 0; pixel < pixels; pixel += 1) alpha[pixel] = bytes[pixel * RGBA_BYTES];
    return { width, height, alpha };
  } catch {
    return undefined;
  }
}

/**
 * Writes the mask box-filtered to `width` x `height` under `maskRef`: its
 * dictionary keeps every entry but the encoding, size, depth and colour
 * space ones, and gets DeviceGray, 8 bits and Flate at the PDF library's
 * default level. False, writing nothing, when the decoded mask does not
 * have the image's size (`sourceWidth` x `sourceHeight`).
 */
export function rewriteSoftMaskForDownsample(
  pdfDoc: PDFDocument,
  maskRef: PDFRef,
  mask: PDFStream,
  decoded: DecodedSoftMask,
  sourceWidth: number,
  sourceHeight: number,
  width: number,
  height: number,
): boolean {
  if (
    decoded.width !== sourceWidth ||
    decoded.height !== sourceHeight ||
    decoded.alpha.length !== sourceWidth * sourceHeight
  )
    return false;
  const alpha = downsampleGrayImage(decoded.alpha, sourceWidth, sourceHeight, width, height);
  const dict = PDFDict.withContext(pdfDoc.context);
  for (const [key, value] of mask.dict.entries()) if (!REWRITTEN_KEYS.includes(key.decodeText())) dict.set(key, value);
  dict.set(PDFName.of("Type"), PDFName.of("XObject"));
  dict.set(PDFName.of("Subtype"), PDFName.of("Image"));
  dict.set(PDFName.of("Width"), PDFNumber.of(width));
  dict.set(PDFName.of("Height"), PDFNumber.of(height));
  dict.set(PDFName.of("ColorSpace"), PDFName.of("DeviceGray"));
  dict.set(PDFName.of("BitsPerComponent"), PDFNumber.of(8));
  dict.set(PDFName.of("Filter"), PDFName.of("FlateDecode"));
  pdfDoc.context.assign(maskRef, PDFRawStream.of(dict, deflateAtLevel(alpha, DEFAULT_FLATE_LEVEL)));
  return true;
}
