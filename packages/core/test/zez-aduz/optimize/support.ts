// Helpers of the optimizer's content-stream tests: synthetic drawing text,
// and independent comparisons of two PDFs (text, rendering, stored sizes).

import { inflateSync } from "node:zlib";
import { latin1BytesToString, latin1StringToBytes } from "../../../src/zez-aduz/syntax/latin1";
import { PDFDocument, PDFRawStream, PDFStream } from "../../../src/zez-aduz/streams/pdf-library";
import { runTool, withTempPdf } from "../support";
import { renderDifferences, storedStreamLengths } from "./driver-checks";

/** A small deterministic generator, so that every run draws the same paths. */
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

export interface PathTextOptions {
  /** Path construction operations: per path m, five l, a c or v curve and a small re. */
  pathOperations: number;
  /** Text-showing operations spread through the stream (each in its own BT ... ET, no font: not for rendering). */
  textOperations?: number;
  /** Fraction digits of every coordinate (default 3). */
  decimals?: number;
  /** Paths lie in [0, extent) squared (default 1), each within 2% of the extent around its own centre. */
  extent?: number;
  /** Stroke width (default ".2"). */
  lineWidth?: string;
  /** Text put before the drawing (a `cm`, for instance). */
  prefix?: string;
  /** Pad with trailing spaces up to exactly this many bytes. */
  padToBytes?: number;
  seed?: number;
}

const OPERATIONS_PER_PATH = 8;
const PATH_SPREAD = 0.02;

/** Content text of many small stroked paths with high-precision coordinates. */
export function pathHeavyContent(options: PathTextOptions): Uint8Array {
  const {
    pathOperations,
    textOperations = 0,
    decimals = 3,
    extent = 1,
    lineWidth = ".2",
    prefix = "",
    padToBytes,
    seed = 7,
  } = options;
  const random = seededRandom(seed);
  const spread = extent * PATH_SPREAD;
  let centre = [0, 0];
  // Below 1 the leading zero is left out, as compact producers write.
  const write = (value: number) => value.toFixed(decimals).replace(/^0\./, ".");
  const point = () => centre.map((middle) => write(middle + (random() - 0.5) * spread)).join(" ");
  const lines: string[] = [prefix, `0 0 1 RG ${lineWidth} w`];
  const textEvery = textOperations > 0 ? Math.max(1, Math.floor(pathOperations / textOperations)) : 0;
  let shown = 0;
  for (let index = 0; index < pathOperations; index += 1) {
    switch (index % OPERATIONS_PER_PATH) {
      case 0:
        centre = [spread + random() * (extent - 2 * spread), spread + random() * (extent - 2 * spread)];
        lines.push(`${point()} m`);
        break;
      case 4:
        // Curves alternate between c and v from one path to the next.
        lines.push(
          index % (2 * OPERATIONS_PER_PATH) === 4 ? `${point()} ${point()} ${point()} c` : `${point()} ${point()} v`,
        );
        break;
      case 7:
        lines.push(`${point()} ${write(spread / 4)} ${write(spread / 4)} re S`);
        break;
      default:
        lines.push(`${point()} l`);
        break;
    }
    if (textEvery > 0 && shown < textOperations && index % textEvery === 0) {
      lines.push("BT (x) Tj ET");
      shown += 1;
    }
  }
  let text = `${lines.join("\n")}\n`;
  if (padToBytes !== undefined) {
    if (text.length > padToBytes) throw new Error(`content of ${text.length} bytes exceeds ${padToBytes}`);
    text += " ".repeat(padToBytes - text.length);
  }
  return latin1StringToBytes(text);
}

/** The decoded text of a Flate stream built in memory or read from a file. */
export function inflatedText(stream: PDFStream): string {
  const contents = stream instanceof PDFRawStream ? stream.contents : stream.getContents();
  return latin1BytesToString(new Uint8Array(inflateSync(contents)));
}

/** `pdftotext -layout` of the bytes. */
export function layoutText(bytes: Uint8Array): string {
  return withTempPdf(bytes, (path) => runTool("pdftotext", ["-layout", path, "-"]));
}

/**
 * The number of differing pixels between the renderings of two PDFs, page
 * by page, by ImageMagick's `compare -metric AE`. Fails when the page
 * counts differ.
 */
export function renderedPixelDifferences(before: Uint8Array, after: Uint8Array): number[] {
  return renderDifferences(before, after);
}

/** Stored length of every indirect stream of a saved PDF, by object number. */
export async function storedStreamSizes(bytes: Uint8Array): Promise<Map<number, number>> {
  const pdfDoc = await PDFDocument.load(bytes, { updateMetadata: false });
  const sizes = new Map<number, number>();
  for (const [ref, object] of pdfDoc.context.enumerateIndirectObjects()) {
    if (object instanceof PDFRawStream) sizes.set(ref.objectNumber, object.contents.length);
  }
  return sizes;
}

/** Paths from the trailer of the streams stored longer in `after` than in `before` (see storedStreamLengths). */
export async function streamsGrown(before: Uint8Array, after: Uint8Array): Promise<string[]> {
  const old = storedStreamLengths(before);
  const grown: string[] = [];
  for (const [path, size] of storedStreamLengths(after)) {
    const previous = old.get(path);
    if (previous !== undefined && size > previous) grown.push(path);
  }
  return grown;
}
