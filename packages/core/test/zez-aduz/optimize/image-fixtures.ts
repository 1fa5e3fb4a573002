// Generated image documents for the image-recompression tests and bench:
// photo-like pixels from ImageMagick's plasma fractal (seeded, so every run
// draws the same), stored as the case needs (Flate, DCT from ImageMagick's
// own JPEG encoder, masks, Decode arrays, palettes, CMYK, Separation),
// each image drawn over most of a Letter page.

import { execFileSync } from "node:child_process";
import { deflateSync } from "node:zlib";
import { PDFDocument, PDFName, type PDFRef } from "../../../src/zez-aduz/streams/pdf-library";

const LETTER: [number, number] = [612, 792];
const MAX_TOOL_OUTPUT = 512 * 1024 * 1024;

/** Raw samples of a seeded plasma picture: "rgb", "gray" or "cmyk" bytes, or a JPEG ("jpg") at `quality`. */
export function plasmaPixels(
  width: number,
  height: number,
  format: "rgb" | "gray" | "cmyk" | "jpg",
  seed = 7,
  quality = 92,
): Uint8Array {
  const args = ["-seed", String(seed), "-size", `${width}x${height}`, "plasma:fractal", "-blur", "0x1", "-depth", "8"];
  if (format === "cmyk") args.push("-colorspace", "CMYK");
  if (format === "gray") args.push("-colorspace", "Gray");
  if (format === "jpg") args.push("-quality", String(quality), "-sampling-factor", "1x1", "jpg:-");
  else args.push(`${format}:-`);
  return new Uint8Array(execFileSync("convert", args, { maxBuffer: MAX_TOOL_OUTPUT }));
}

/** A gray ramp from transparent at the left to opaque at the right, one byte a pixel. */
export function alphaRamp(width: number, height: number): Uint8Array {
  const alpha = new Uint8Array(width * height);
  for (let y = 0; y < height; y += 1)
    for (let x = 0; x < width; x += 1) alpha[y * width + x] = Math.round((255 * x) / (width - 1));
  return alpha;
}

export interface ImageSpec {
  width: number;
  height: number;
  /** Stored bytes (already encoded when `filter` is DCTDecode; Flate-compressed here otherwise unless `raw`). */
  data: Uint8Array;
  filter?: "FlateDecode" | "DCTDecode" | "none";
  colorSpace: unknown;
  bitsPerComponent?: number;
  /** Extra dictionary entries (Decode, Mask, ImageMask ...). */
  entries?: Record<string, unknown>;
  /** A soft mask of one byte a pixel, stored with Flate. */
  softMask?: Uint8Array;
}

/**
 * A document with one page per image, each image drawn 540 points wide
 * (its aspect kept) on a page with a caption in Helvetica. Answers the
 * bytes and the image references in page order.
 */
export async function imagePagesPdf(images: ImageSpec[], caption = "Photo"): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  const { context } = pdfDoc;
  const font = pdfDoc.embedStandardFont("Helvetica" as never).ref;
  for (const spec of images) {
    const page = pdfDoc.addPage(LETTER);
    const filter = spec.filter ?? "FlateDecode";
    const dict: Record<string, unknown> = {
      Type: "XObject",
      Subtype: "Image",
      Width: spec.width,
      Height: spec.height,
      ColorSpace: spec.colorSpace,
      BitsPerComponent: spec.bitsPerComponent ?? 8,
      ...(spec.entries ?? {}),
    };
    if (filter !== "none") dict.Filter = filter;
    if (spec.softMask) {
      dict.SMask = context.register(
        context.stream(deflateSync(spec.softMask), {
          Type: "XObject",
          Subtype: "Image",
          Width: spec.width,
          Height: spec.height,
          ColorSpace: "DeviceGray",
          BitsPerComponent: 8,
          Filter: "FlateDecode",
        } as never),
      );
    }
    const data = filter === "FlateDecode" ? deflateSync(spec.data) : spec.data;
    const image: PDFRef = context.register(context.stream(data, dict as never));
    const drawnHeight = Math.round((540 * spec.height) / spec.width);
    const content =
      `0.9 0.3 0.1 rg 36 ${700 - drawnHeight} 540 ${drawnHeight} re f\nq 540 0 0 ${drawnHeight} 36 ${700 - drawnHeight} cm /Im1 Do Q\n` +
      `BT /F1 14 Tf 36 740 Td (${caption}) Tj ET\n`;
    page.node.set(PDFName.of("Resources"), context.obj({ Font: { F1: font }, XObject: { Im1: image } } as never));
    page.node.set(PDFName.of("Contents"), context.register(context.flateStream(content)));
  }
  return new Uint8Array(await pdfDoc.save({ useObjectStreams: false }));
}
