// Helpers of the optimizer driver's tests: the optimize fixtures, and what
// qpdf and poppler say about a PDF, so that an optimized file is judged by
// tools that are not ours.

import { createHash } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { runTool, withTempPdf } from "../support";

const here = dirname(fileURLToPath(import.meta.url));
export const OPTIMIZE_FIXTURES = join(here, "../../../../../tests/fixtures/optimize");

export function readOptimizeFixture(name: string): Uint8Array {
  return new Uint8Array(readFileSync(join(OPTIMIZE_FIXTURES, name)));
}

type QpdfObject = { value?: unknown; stream?: { dict: Record<string, unknown> } };

/** Every object of the file as qpdf reads it (object streams unpacked), by "N G R". */
export function qpdfObjects(bytes: Uint8Array): Map<string, QpdfObject> {
  const json = JSON.parse(
    withTempPdf(bytes, (path) => runTool("qpdf", ["--json=2", "--json-key=qpdf", "--json-stream-data=none", path])),
  );
  const objects = json.qpdf[1] as Record<string, QpdfObject>;
  return new Map(
    Object.entries(objects)
      .filter(([key]) => key.startsWith("obj:"))
      .map(([key, value]) => [key.slice("obj:".length), value]),
  );
}

/**
 * The stored /Length of every stream the trailer reaches, by its path from
 * the trailer ("/Root/Pages/Kids/0/Contents"): the first path a walk finds
 * going breadth first through dictionary keys in sorted order and array
 * items in order. A path names the same stream in two files whatever
 * numbers their objects carry.
 */
export function storedStreamLengths(bytes: Uint8Array): Map<string, number> {
  const json = JSON.parse(
    withTempPdf(bytes, (path) => runTool("qpdf", ["--json=2", "--json-key=qpdf", "--json-stream-data=none", path])),
  );
  const objects = json.qpdf[1] as Record<string, QpdfObject>;
  const lengths = new Map<string, number>();
  const seen = new Set<string>();
  const queue: [string, unknown][] = [["", objects.trailer.value]];
  for (let next = 0; next < queue.length; next += 1) {
    const [path, value] = queue[next];
    if (typeof value === "string" && / R$/.test(value)) {
      const object = objects[`obj:${value}`];
      if (!object || seen.has(value)) continue;
      seen.add(value);
      const length = object.stream?.dict["/Length"];
      if (typeof length === "number") lengths.set(path, length);
      queue.push([path, object.stream?.dict ?? object.value]);
    } else if (Array.isArray(value)) {
      value.forEach((item, index) => queue.push([`${path}/${index}`, item]));
    } else if (value && typeof value === "object") {
      const dict = value as Record<string, unknown>;
      for (const key of Object.keys(dict).sort()) queue.push([`${path}${key}`, dict[key]]);
    }
  }
  return lengths;
}

function resolve(objects: Map<string, QpdfObject>, value: unknown): unknown {
  return typeof value === "string" && / R$/.test(value) ? objects.get(value)?.value : value;
}

/** The number of annotations of each page, in page order. */
export function annotationCounts(bytes: Uint8Array): number[] {
  const pages = JSON.parse(withTempPdf(bytes, (path) => runTool("qpdf", ["--json=2", "--json-key=pages", path]))).pages;
  const objects = qpdfObjects(bytes);
  return pages.map((page: { object: string }) => {
    const dict = objects.get(page.object)?.value as Record<string, unknown>;
    const annots = resolve(objects, dict["/Annots"]);
    return Array.isArray(annots) ? annots.length : 0;
  });
}

/** AcroForm fields as qpdf reports them: full name and value. */
export function formFields(bytes: Uint8Array): [string, unknown][] {
  const json = JSON.parse(withTempPdf(bytes, (path) => runTool("qpdf", ["--json=2", "--json-key=acroform", path])));
  return json.acroform.fields.map((field: { fullname: string; value: unknown }) => [field.fullname, field.value]);
}

/** What a reader sees of a document: layout text, fonts (without object numbers), links, annotations, fields. */
export function readerFacts(bytes: Uint8Array): Record<string, unknown> {
  return withTempPdf(bytes, (path) => ({
    text: runTool("pdftotext", ["-layout", path, "-"]),
    fonts: runTool("pdffonts", [path])
      .split("\n")
      .map((line) => line.slice(0, 72).trimEnd()),
    urls: runTool("pdfinfo", ["-url", path]),
    annotations: annotationCounts(bytes),
    fields: formFields(bytes),
  }));
}

// Renders of a file compared more than once (an input against each
// level's output) are kept for the run, by the digest of its bytes.
const keptRenders = new Map<string, string[]>();
let keptFolder: string | undefined;

/**
 * Every page of the PDF rendered by pdftoppm at 150 dpi, as PPM files in
 * `folder` (or, when `keep`, in a folder kept until the process ends, and
 * rendered once a run).
 */
export function renderedPages(bytes: Uint8Array, folder: string, { keep = false } = {}): string[] {
  const key = createHash("sha256").update(bytes).digest("hex");
  if (keep) {
    const kept = keptRenders.get(key);
    if (kept) return kept;
    if (!keptFolder) {
      const made = mkdtempSync(join(tmpdir(), "zez-aduz-renders-"));
      process.on("exit", () => rmSync(made, { recursive: true, force: true }));
      keptFolder = made;
    }
    folder = keptFolder;
  }
  const input = join(folder, `${key}.pdf`);
  writeFileSync(input, bytes);
  runTool("pdftoppm", ["-r", "150", input, join(folder, key)]);
  rmSync(input);
  const pages = readdirSync(folder)
    .filter((file) => file.startsWith(`${key}-`) && file.endsWith(".ppm"))
    .sort()
    .map((file) => join(folder, file));
  if (keep) keptRenders.set(key, pages);
  return pages;
}

/** Pixels that differ between two page renders (ImageMagick's AE); equal files differ in none. */
export function pixelDifference(left: string, right: string): number {
  if (readFileSync(left).equals(readFileSync(right))) return 0;
  try {
    runTool("compare", ["-metric", "AE", left, right, "null:"]);
    return 0;
  } catch (error) {
    // compare exits 1 when the images differ; the count is on its error output.
    const stderr = String((error as { stderr?: unknown }).stderr ?? "");
    const count = Number.parseFloat(stderr);
    if (Number.isNaN(count)) throw error;
    return count;
  }
}

/**
 * Pixels that differ between the 150 dpi renders of two PDFs, page by page;
 * `before` is rendered once a run. Fails when the page counts differ.
 */
export function renderDifferences(before: Uint8Array, after: Uint8Array): number[] {
  const folder = mkdtempSync(join(tmpdir(), "zez-aduz-render-"));
  try {
    const left = renderedPages(before, folder, { keep: true });
    const right = renderedPages(after, folder);
    if (left.length === 0 || left.length !== right.length)
      throw new Error(`rendered ${left.length} and ${right.length} pages`);
    return left.map((file, index) => pixelDifference(file, right[index]));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
