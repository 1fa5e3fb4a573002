// Helpers of the page-composition tests: opening a fixture, putting records
// into the element maps, running the real export in the page and reading
// the output with poppler, qpdf and mutool.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { openDocument, arrangePages } from "./export-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";

export { openDocument, arrangePages };

/** Standard output of `command args` read as UTF-8; throws when the command fails. */
export function run(command, args) {
  return execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"], maxBuffer: 64 << 20 });
}

const here = fileURLToPath(new URL(".", import.meta.url));
export const composeFixture = (name) => join(here, "../fixtures/compose", name);
/** Points per base px (CSS px at zoom 1). */
export const POINTS_PER_PX = 72 / 96;

/**
 * Puts `records` ({mapName: {originalPage: value}}) into the page's element
 * maps; list maps take lists, `cropSettings` one margins record per page.
 */
export async function putRecords(page, records) {
  await page.evaluate(async (entries) => {
    const { elementMaps } = await import("/js/elements/element-maps.js");
    for (const [name, pages] of Object.entries(entries)) {
      for (const [original, value] of Object.entries(pages)) elementMaps[name].set(Number(original), value);
    }
  }, records);
}

/** Runs `generatePDF(options)` in the page and writes its output to a scratch file; answers the path. */
export async function exportToFile(page, name = "compose.pdf", options = {}) {
  const base64 = await page.evaluate(async (opts) => {
    const { pdfBlob } = await window.generatePDF(opts);
    const bytes = new Uint8Array(await pdfBlob.arrayBuffer());
    let text = "";
    for (let index = 0; index < bytes.length; index += 0x8000)
      text += String.fromCharCode(...bytes.subarray(index, index + 0x8000));
    return btoa(text);
  }, options);
  return writeScratch(Buffer.from(base64, "base64"), name);
}

/**
 * The words of page `pageNumber` as `pdftotext -bbox` reads them, in the
 * shown page's frame (points, origin top left): [{text, xMin, yMin, xMax, yMax}].
 */
export function wordBoxes(path, pageNumber) {
  const html = run("pdftotext", ["-bbox", "-f", String(pageNumber), "-l", String(pageNumber), path, "-"]);
  const words = [];
  const pattern = /<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)<\/word>/g;
  for (const match of html.matchAll(pattern)) {
    const [xMin, yMin, xMax, yMax] = match.slice(1, 5).map(Number);
    words.push({ text: decodeEntities(match[5]), xMin, yMin, xMax, yMax });
  }
  return words;
}

const decodeEntities = (text) =>
  text
    .replace(/&amp;/g, "&")
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"');

/** The text of page `pageNumber` as pdftotext reads it (raw order), trimmed. */
export function pageText(path, pageNumber) {
  return run("pdftotext", ["-raw", "-f", String(pageNumber), "-l", String(pageNumber), path, "-"]).trim();
}

/** The fonts pdffonts lists: [{name, type, embedded, subset, unicode}]. */
export function fontList(path) {
  const lines = run("pdffonts", [path])
    .split("\n")
    .slice(2)
    .filter((line) => line.trim() !== "");
  return lines.map((line) => {
    const parts = line.trim().split(/\s+/);
    const [emb, sub, uni] = parts.slice(-5, -2);
    return { name: parts[0], embedded: emb === "yes", subset: sub === "yes", unicode: uni === "yes" };
  });
}

/**
 * Page `pageNumber` as pdftoppm renders it at 72 dpi (one pixel per point
 * of the shown page): {width, height, rgb(x, y)} with x, y in points.
 */
export function renderPage(path, pageNumber) {
  const prefix = writeScratch(Buffer.alloc(0), `page-${pageNumber}`);
  run("pdftoppm", [
    "-r",
    "72",
    "-cropbox",
    "-f",
    String(pageNumber),
    "-l",
    String(pageNumber),
    "-singlefile",
    path,
    prefix,
  ]);
  const bytes = readFileSync(`${prefix}.ppm`);
  // P6 header: magic, width, height, maximum value, each followed by one white-space byte.
  const header = bytes
    .subarray(0, 64)
    .toString("latin1")
    .match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  const [width, height] = [Number(header[1]), Number(header[2])];
  const offset = header[0].length;
  return {
    width,
    height,
    rgb(x, y) {
      const at = offset + (Math.floor(y) * width + Math.floor(x)) * 3;
      return [bytes[at], bytes[at + 1], bytes[at + 2]];
    },
  };
}

/** The glyph origins of page `pageNumber` as mutool reads them: [{c, x, y}] in the shown page's frame. */
export function glyphOrigins(path, pageNumber) {
  const xml = run("mutool", ["draw", "-q", "-F", "stext", "-o", "-", path, String(pageNumber)]);
  return [...xml.matchAll(/<char [^>]*x="([\d.-]+)" y="([\d.-]+)"[^>]*c="([^"]*)"/g)].map((m) => ({
    c: m[3],
    x: Number(m[1]),
    y: Number(m[2]),
  }));
}

/** The JSON that `qpdf --json` writes for the file. */
export function qpdfJson(path) {
  return JSON.parse(run("qpdf", ["--json", path]));
}
