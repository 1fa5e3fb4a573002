// What the engine benchmarks share: pdf.js opened in Node with its standard
// fonts, processor and wall time of one piece of work, and the parts of the
// floor that no engine can avoid (a bare pdf.js text pass, a PDF-library
// load and save).
import { fileURLToPath } from "node:url";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { loadPdfDocument, savePdfNextDocument } from "../packages/core/src/zez-aduz/document/pdf-document";
import {
  createPdfJsDocumentOpener,
  type PdfJsDocumentOpener,
  type PdfJsModule,
} from "../packages/core/src/zez-aduz/document/pdfjs-opener";

const STANDARD_FONTS = fileURLToPath(new URL("../node_modules/pdfjs-dist/standard_fonts/", import.meta.url));

const nodeOpener = createPdfJsDocumentOpener(async () => pdfjs as unknown as PdfJsModule);

/** pdf.js in this process, with its standard fonts and no console output. */
export const openPdfJsDocument: PdfJsDocumentOpener = (data, options = {}) =>
  nodeOpener(data, { standardFontDataUrl: STANDARD_FONTS, verbosity: 0, ...options });

export interface Timing {
  cpuMs: number;
  wallMs: number;
}

/** Processor time (user + system of this process) and wall time of `work`. */
export async function timed(work: () => Promise<unknown>): Promise<Timing> {
  const wallStart = performance.now();
  const cpuStart = process.cpuUsage();
  await work();
  const cpu = process.cpuUsage(cpuStart);
  return { cpuMs: (cpu.user + cpu.system) / 1000, wallMs: performance.now() - wallStart };
}

/** The median of `list` (the mean of the middle two for an even count). */
export function median(list: number[]): number {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** The text of every page, as the floor reads it. */
export async function pdfJsTextPass(bytes: Uint8Array): Promise<string> {
  const task = await openPdfJsDocument(bytes);
  const document = await task.promise;
  let text = "";
  for (let number = 1; number <= document.numPages; number += 1) {
    const page = await document.getPage(number);
    const content = await page.getTextContent();
    for (const item of content.items) if ("str" in item) text += `${item.str}\n`;
    page.cleanup();
  }
  await task.destroy();
  return text;
}

/** A PDF-library load and save of `bytes`, without object streams. */
export async function loadAndSave(bytes: Uint8Array): Promise<void> {
  await savePdfNextDocument(await loadPdfDocument(bytes), { useObjectStreams: false });
}
