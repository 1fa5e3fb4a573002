// Shared helpers of the engine foundation's tests: small PDFs built with the
// PDF library, the filter fixtures, and the independent command-line tools.

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { PDFDocument, type PDFObject, type PDFRawStream, type PDFRef } from "../../src/zez-aduz/streams/pdf-library";

const here = dirname(fileURLToPath(import.meta.url));
const TOOL_OUTPUT_LIMIT = 64 * 1024 * 1024;
export const FILTER_FIXTURES = join(here, "../../../../tests/fixtures/filters");

export function readFilterFixture(name: string): Uint8Array {
  return new Uint8Array(readFileSync(join(FILTER_FIXTURES, name)));
}

/**
 * A one-page document holding a stream with `contents` and the dictionary
 * entries `dict`, saved and loaded again so that the stream is read from
 * the file like any stored stream. Answers the loaded document and the ref.
 */
export async function storedStream(
  contents: Uint8Array,
  dict: Record<string, unknown>,
): Promise<{ pdfDoc: PDFDocument; stream: PDFRawStream; ref: PDFRef }> {
  const source = await PDFDocument.create();
  source.addPage();
  const ref = source.context.register(source.context.stream(contents, dict as never));
  source.catalog.set(source.context.obj("Probe") as never, ref);
  const pdfDoc = await PDFDocument.load(await source.save({ useObjectStreams: false }));
  return { pdfDoc, stream: pdfDoc.context.lookup(ref) as PDFRawStream, ref };
}

/** Runs a command-line tool; answers its standard output, or throws with its error output. */
export function runTool(command: string, args: string[]): string {
  return execFileSync(command, args, {
    encoding: "latin1",
    stdio: ["ignore", "pipe", "pipe"],
    maxBuffer: TOOL_OUTPUT_LIMIT,
  });
}

/** Calls `use` with the bytes written to a temporary file, removed afterwards. */
export function withTempPdf<T>(bytes: Uint8Array, use: (path: string) => T): T {
  const folder = mkdtempSync(join(tmpdir(), "zez-aduz-test-"));
  try {
    const path = join(folder, "input.pdf");
    writeFileSync(path, bytes);
    return use(path);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** `qpdf --check` on the bytes: throws with qpdf's report when the file has errors or warnings. */
export function assertQpdfCheckPasses(bytes: Uint8Array): void {
  withTempPdf(bytes, (path) => runTool("qpdf", ["--check", path]));
}

/** The numbers of the objects qpdf finds in the file's cross-reference table. */
export function qpdfObjectNumbers(bytes: Uint8Array): number[] {
  const xref = withTempPdf(bytes, (path) => runTool("qpdf", ["--show-xref", path]));
  return [...xref.matchAll(/^(\d+)\/\d+:/gm)].map((match) => Number(match[1])).sort((a, b) => a - b);
}

export function registerObject(pdfDoc: PDFDocument, value: unknown): PDFRef {
  return pdfDoc.context.register(pdfDoc.context.obj(value as never) as PDFObject);
}
