// Shared helpers of the export's Node tests: pdf-lib from node_modules, the
// export fixtures, a scratch folder, and the command-line tools that check
// output independently of our code.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const require = createRequire(import.meta.url);
export const PDFLib = require("pdf-lib-plus-encrypt");

const here = dirname(fileURLToPath(import.meta.url));
export const EXPORT_FIXTURES = join(here, "../../fixtures/export");
export const DOCUMENT_FIXTURES = join(here, "../../fixtures/documents");
export const exportFixture = (name) => readFileSync(join(EXPORT_FIXTURES, name));

const scratch = mkdtempSync(join(tmpdir(), "quillspan-export-node-"));
let counter = 0;

/** Writes `bytes` to a fresh file in the scratch folder; answers its path. */
export function writeScratch(bytes, name = "out.pdf") {
  counter += 1;
  const path = join(scratch, `${counter}-${name}`);
  writeFileSync(path, bytes);
  return path;
}

/** Standard output of `command args`; throws with its error output when it fails. */
export function run(command, args) {
  return execFileSync(command, args, { encoding: "latin1", stdio: ["ignore", "pipe", "pipe"] });
}

/** {status, stdout, stderr} of `command args`, never throwing. */
export function attempt(command, args) {
  const result = spawnSync(command, args, { encoding: "latin1" });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

/** `qpdf --check` passes (exit 0, or 3 for warnings only is not accepted). */
export function qpdfCheck(path, password) {
  const args = password ? ["--check", `--password=${password}`, path] : ["--check", path];
  return attempt("qpdf", args);
}

/** [{size: "W x H", rotation}] of every page as pdfinfo reports them. */
export function pdfinfoPages(path, password) {
  const auth = password ? ["-upw", password] : [];
  const info = run("pdfinfo", [...auth, path]);
  const count = Number(/Pages:\s+(\d+)/.exec(info)[1]);
  const detail = run("pdfinfo", [...auth, "-f", "1", "-l", String(count), path]);
  const pages = [];
  for (let page = 1; page <= count; page++) {
    const size = new RegExp(`Page\\s+${page} size:\\s+([\\d.]+ x [\\d.]+)`).exec(detail)[1];
    const rotation = Number(new RegExp(`Page\\s+${page} rot:\\s+(\\d+)`).exec(detail)[1]);
    pages.push({ size, rotation });
  }
  return pages;
}

/** The text of each page as pdftotext reads it, trimmed. */
export function pageTexts(path, count, password) {
  const auth = password ? ["-upw", password] : [];
  return Array.from({ length: count }, (_, index) =>
    run("pdftotext", [...auth, "-f", String(index + 1), "-l", String(index + 1), path, "-"]).trim(),
  );
}

/** The file's bytes after `mutool clean -d` (streams decompressed, unreferenced objects kept). */
export function decompressedBytes(path) {
  const out = `${path}.clean.pdf`;
  run("mutool", ["clean", "-d", path, out]);
  return readFileSync(out, "latin1");
}

// qpdf's JSON writes text strings as "u:<text>" and undecodable ones as "b:<hex>".
const plainValue = (value) => (typeof value === "string" && value.startsWith("u:") ? value.slice(2) : value);

/**
 * The AcroForm fields as qpdf reports them: fullname → value (text without
 * qpdf's "u:" mark, names such as "/Yes" as they are, lists as lists).
 */
export function qpdfFieldValues(path, password) {
  const auth = password ? [`--password=${password}`] : [];
  const json = JSON.parse(run("qpdf", [...auth, "--json=2", "--json-key=acroform", path]));
  return Object.fromEntries(
    json.acroform.fields.map((field) => {
      const value = Array.isArray(field.value) ? field.value.map(plainValue) : plainValue(field.value);
      return [field.fullname, value];
    }),
  );
}

const hex = (bytes) => Buffer.from(bytes).toString("hex");

/**
 * True when `bytes` (Latin-1 text) hold `text` as PDF writes strings: as
 * it is, as hexadecimal ASCII, or as hexadecimal UTF-16BE (in any case).
 */
export function containsText(bytes, text) {
  const lower = bytes.toLowerCase();
  const utf16 = Buffer.from(text, "utf16le").swap16();
  return bytes.includes(text) || lower.includes(hex(Buffer.from(text, "latin1"))) || lower.includes(hex(utf16));
}
