// Small image PDFs for the image-redaction tests: one page drawing one
// image XObject under a given matrix, the samples made here from a
// pattern, stored as Flate, PNG-predicted Flate or JPEG; and pdfimages'
// view of a file's images (its list, and each image's samples).

import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { encode } from "jpeg-js";
import { deflate } from "pako";
import { PDFDocument, PDFName, type PDFContext, type PDFObject } from "../../../src/zez-aduz/streams/pdf-library";
import { runTool } from "../support";

export type Matrix6 = [number, number, number, number, number, number];

/** A deterministic sample pattern, `channels` bytes a pixel, every value at most 250. */
export function patternSamples(width: number, height: number, channels: number): Uint8Array {
  const samples = new Uint8Array(width * height * channels);
  for (let row = 0; row < height; row += 1) {
    for (let column = 0; column < width; column += 1) {
      for (let channel = 0; channel < channels; channel += 1) {
        samples[(row * width + column) * channels + channel] = (column * 7 + row * 11 + channel * 67) % 241;
      }
    }
  }
  return samples;
}

/** Rows of `samples` with PNG row filters (Sub, Up, Average, Paeth in turn), as predictor 15 stores them. */
export function pngPredicted(samples: Uint8Array, width: number, channels: number): Uint8Array {
  const rowBytes = width * channels;
  const rows = samples.length / rowBytes;
  const out = new Uint8Array(rows * (rowBytes + 1));
  for (let row = 0; row < rows; row += 1) {
    const type = (row % 4) + 1;
    out[row * (rowBytes + 1)] = type;
    for (let index = 0; index < rowBytes; index += 1) {
      const at = row * rowBytes + index;
      const left = index >= channels ? samples[at - channels] : 0;
      const up = row > 0 ? samples[at - rowBytes] : 0;
      const upLeft = row > 0 && index >= channels ? samples[at - rowBytes - channels] : 0;
      let predicted = 0;
      if (type === 1) predicted = left;
      else if (type === 2) predicted = up;
      else if (type === 3) predicted = Math.floor((left + up) / 2);
      else {
        const estimate = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(estimate - left), Math.abs(estimate - up), Math.abs(estimate - upLeft)];
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      out[row * (rowBytes + 1) + 1 + index] = (samples[at] - predicted + 256) % 256;
    }
  }
  return out;
}

/** RGB samples as a baseline JPEG at quality 95. */
export function jpegOf(rgb: Uint8Array, width: number, height: number): Uint8Array {
  const rgba = new Uint8Array(width * height * 4);
  for (let pixel = 0; pixel < width * height; pixel += 1) {
    rgba.set(rgb.subarray(pixel * 3, pixel * 3 + 3), pixel * 4);
    rgba[pixel * 4 + 3] = 255;
  }
  return new Uint8Array(encode({ data: rgba, width, height }, 95).data);
}

export interface ImageFixture {
  /** Stored stream bytes. */
  bytes: Uint8Array;
  /** Image dictionary entries besides /Type and /Subtype. */
  dict: Record<string, unknown> | ((context: PDFContext) => Record<string, unknown>);
}

/** A 300 x 300 page drawing the image as /Im1 under each matrix in turn (one q cm Do Q each). */
export async function imagePdf(image: ImageFixture, matrices: Matrix6[]): Promise<Uint8Array> {
  const pdfDoc = await PDFDocument.create();
  const { context } = pdfDoc;
  const entries = typeof image.dict === "function" ? image.dict(context) : image.dict;
  const ref = context.register(context.stream(image.bytes, { Type: "XObject", Subtype: "Image", ...entries } as never));
  const page = pdfDoc.addPage([300, 300]);
  const content = matrices.map((matrix) => `q ${matrix.join(" ")} cm /Im1 Do Q`).join("\n");
  page.node.set(PDFName.of("Contents"), context.register(context.flateStream(content)));
  page.node.set(PDFName.of("Resources"), context.obj({ XObject: { Im1: ref } }) as PDFObject);
  return pdfDoc.save({ useObjectStreams: false });
}

export const flateImage = (
  samples: Uint8Array,
  width: number,
  height: number,
  colorSpace: unknown,
  extra: Record<string, unknown> = {},
): ImageFixture => ({
  bytes: deflate(samples),
  dict: { Width: width, Height: height, BitsPerComponent: 8, ColorSpace: colorSpace, Filter: "FlateDecode", ...extra },
});

export interface ListedImage {
  type: string;
  width: number;
  height: number;
  color: string;
  bpc: number;
  enc: string;
}

/** `pdfimages -list`: one row per image drawing. */
export function listImages(pdfPath: string): ListedImage[] {
  return runTool("pdfimages", ["-list", pdfPath])
    .split("\n")
    .slice(2)
    .filter((line) => line.trim() !== "")
    .map((line) => {
      const fields = line.trim().split(/\s+/u);
      return {
        type: fields[2],
        width: Number(fields[3]),
        height: Number(fields[4]),
        color: fields[5],
        bpc: Number(fields[7]),
        enc: fields[8],
      };
    });
}

export interface ExtractedImage {
  width: number;
  height: number;
  channels: number;
  samples: Uint8Array;
}

function parseNetpbm(bytes: Uint8Array): ExtractedImage {
  const header = Buffer.from(bytes.subarray(0, 64)).toString("latin1");
  const match = /^(P[56])\s+(\d+)\s+(\d+)\s+(\d+)\s/u.exec(header);
  if (!match) throw new Error(`not a binary PGM/PPM: ${JSON.stringify(header.slice(0, 16))}`);
  const [, magic, width, height] = match;
  return {
    width: Number(width),
    height: Number(height),
    channels: magic === "P6" ? 3 : 1,
    samples: bytes.subarray(match[0].length),
  };
}

/** Every image pdfimages extracts from the file, as PPM or PGM samples, in drawing order. */
export function extractImages(pdf: Uint8Array): ExtractedImage[] {
  const folder = mkdtempSync(join(tmpdir(), "image-redaction-"));
  try {
    const path = join(folder, "input.pdf");
    writeFileSync(path, pdf);
    runTool("pdfimages", [path, join(folder, "img")]);
    return readdirSync(folder)
      .filter((name) => name.startsWith("img-"))
      .sort()
      .map((name) => parseNetpbm(new Uint8Array(readFileSync(join(folder, name)))));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** Runs `use` on the bytes written to a temporary PDF file. */
export function withPdfFile<T>(pdf: Uint8Array, use: (path: string) => T): T {
  const folder = mkdtempSync(join(tmpdir(), "image-redaction-"));
  try {
    const path = join(folder, "input.pdf");
    writeFileSync(path, pdf);
    return use(path);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
