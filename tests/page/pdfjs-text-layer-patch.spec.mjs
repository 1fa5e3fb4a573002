// The pdf.js library the page serves is patched (the text-layer patch under
// patches/) so that its text layer writes each span's style in one go
// instead of one property at a time. Search, personal data, redaction and
// editing read those spans, so these checks prove that the served library
// is the published one with only that change (the patch reversed gives the
// published file's digest) and that both builders give, span for span, the
// same layer on every page of the text fixtures: the same markup (text,
// attributes, serialized styles, line breaks, marked-content nodes), the
// same text items and the same laid-out boxes.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { test, expect } from "./support/fixtures.mjs";
import { FIXTURES } from "./open-helpers.mjs";
import { longDocument, rotatedDocument } from "../fixtures/documents/pdf-builders.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const SERVED_LIBRARY = join(root, "build/public/pdf.mjs");
const PATCH = readdirSync(join(root, "patches")).find((name) => /^pdfjs-dist\+.*text-layer-style\.patch$/.test(name));
// pdfjs-dist 5.4.449's build/pdf.min.mjs (served as /pdf.mjs) as published.
const PUBLISHED_SHA256 = "32af8f8c8bbfad79dadc5e993bd16c1642c655d1bdb8c7d63e4cb6148c6102d5";
const PUBLISHED_PATH = "/published-pdf.mjs";
const PAGE_PATH = "/pdfjs-text-layer-patch.html";

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

function publishedLibrary() {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-pdfjs-library-"));
  try {
    const copy = join(folder, "pdf.mjs");
    copyFileSync(SERVED_LIBRARY, copy);
    execFileSync("patch", ["--reverse", "--batch", "--silent", copy, "-i", join(root, "patches", PATCH)]);
    return readFileSync(copy);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Both libraries in one page, on one worker: every page of a document has
// its text content read once and a text layer built from it by each
// library's builder, side by side in the document at the editor's scale, so
// that the boxes can be compared as laid out.
const PAGE = `<!DOCTYPE html><meta charset="utf-8"><link rel="stylesheet" href="/css/pdf_viewer.css">
<div id="area"></div>
<script type="module">
import * as patched from "/pdf.mjs";
import * as published from "${PUBLISHED_PATH}";
const worker = new patched.PDFWorker({ port: new Worker("/pdf.worker.mjs", { type: "module" }) });
const SCALE = 96 / 72;
function box(viewport) {
  const holder = document.createElement("div");
  holder.style.cssText = \`position: relative; width: \${viewport.width}px; height: \${viewport.height}px; --scale-factor: \${SCALE}; --total-scale-factor: \${SCALE}\`;
  const layer = document.createElement("div");
  layer.className = "textLayer";
  holder.append(layer);
  document.getElementById("area").append(holder);
  return layer;
}
async function build(lib, text, viewport) {
  const container = box(viewport);
  const layer = new lib.TextLayer({ textContentSource: text, container, viewport });
  await layer.render();
  const origin = container.getBoundingClientRect();
  const spans = layer.textDivs.map((span) => {
    const rect = span.getBoundingClientRect();
    return {
      text: span.textContent,
      style: span.getAttribute("style"),
      cssText: span.style.cssText,
      role: span.getAttribute("role"),
      dir: span.dir,
      attached: span.isConnected,
      // Spans without text are not attached, so they have no box.
      box: span.isConnected
        ? [rect.left - origin.left, rect.top - origin.top, rect.width, rect.height].map((v) => Math.round(v * 100) / 100)
        : null,
    };
  });
  return { markup: container.innerHTML, items: layer.textContentItemsStr, spans };
}
window.compare = async (base64) => {
  const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const pdf = await patched.getDocument({ data, worker, cMapUrl: "/web/cmaps/", cMapPacked: true,
    standardFontDataUrl: "/web/standard_fonts/", isEvalSupported: false }).promise;
  const pages = [];
  for (let n = 1; n <= pdf.numPages; n++) {
    const page = await pdf.getPage(n);
    const viewport = page.getViewport({ scale: SCALE });
    const text = await page.getTextContent({ includeMarkedContent: true });
    const before = await build(published, text, viewport);
    const after = await build(patched, text, viewport);
    pages.push({ before, after });
  }
  document.getElementById("area").replaceChildren();
  await pdf.destroy();
  return pages;
};
window.ready = true;
</script>`;

test("the served pdf.js library is the published one with the text-layer style patch only", () => {
  const served = readFileSync(SERVED_LIBRARY);
  expect(PATCH).toBeTruthy();
  expect(sha256(served)).not.toBe(PUBLISHED_SHA256);
  expect(served.toString("utf8")).toContain("e.style.cssText=u");
  expect(sha256(publishedLibrary())).toBe(PUBLISHED_SHA256);
});

test("the patched text layer gives every fixture page span for span the published builder's layer", async ({
  page,
  baseURL,
}) => {
  const published = publishedLibrary();
  await page.route(`${baseURL}${PUBLISHED_PATH}`, (route) =>
    route.fulfill({ contentType: "text/javascript", body: published }),
  );
  await page.route(`${baseURL}${PAGE_PATH}`, (route) => route.fulfill({ contentType: "text/html", body: PAGE }));
  await page.goto(`${baseURL}${PAGE_PATH}`);
  await page.waitForFunction(() => window.ready === true);
  const documents = [
    ...readdirSync(FIXTURES)
      .filter((name) => name.endsWith(".pdf") && name !== "password.pdf")
      .map((name) => [name, readFileSync(join(FIXTURES, name))]),
    ["long-4-pages", Buffer.from(await longDocument(4))],
    ["rotated", Buffer.from(await rotatedDocument())],
  ];
  let spanCount = 0;
  let transformed = 0;
  for (const [name, bytes] of documents) {
    const pages = await page.evaluate((data) => window.compare(data), bytes.toString("base64"));
    expect(pages.length, name).toBeGreaterThan(0);
    pages.forEach(({ before, after }, index) => {
      const where = `${name} page ${index + 1}`;
      expect(after.items, where).toEqual(before.items);
      expect(after.spans.length, where).toBe(before.spans.length);
      after.spans.forEach((span, at) => expect(span, `${where} span ${at}`).toEqual(before.spans[at]));
      expect(after.markup, where).toBe(before.markup);
      spanCount += after.spans.length;
      transformed += after.spans.filter((span) => /transform:/.test(span.cssText)).length;
    });
  }
  // The fixtures exercise the layer: many spans, most of them scaled to their width.
  expect(spanCount).toBeGreaterThan(100);
  expect(transformed).toBeGreaterThan(spanCount / 2);
});
