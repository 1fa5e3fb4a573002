// The pdf.js worker the page serves is patched (patches/pdfjs-dist+*.patch)
// to send a page's text items in batches of up to 1000 instead of 10. These
// checks prove the served worker is the published one with only that change
// (the patch reversed gives the published file's digest), that both workers
// give item for item the same text content of every page of the text
// fixtures, and that the patched one sends each page's text in one chunk.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { test, expect } from "./support/fixtures.mjs";
import { FIXTURES } from "./open-helpers.mjs";
import { longDocument } from "../fixtures/documents/pdf-builders.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const SERVED_WORKER = join(root, "build/public/pdf.worker.mjs");
const PATCH = readdirSync(join(root, "patches")).find((name) => /^pdfjs-dist\+.*text-batch\.patch$/.test(name));
// pdfjs-dist 5.4.449's build/pdf.worker.mjs as published.
const PUBLISHED_SHA256 = "8cc47385656a6d2d8ac4685f85b9fa372cf5a49d9aed85b29db1f6f61b361c52";
const PUBLISHED_PATH = "/published-pdf.worker.mjs";
const PAGE_PATH = "/pdfjs-worker-patch.html";

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

function publishedWorker() {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-pdfjs-worker-"));
  try {
    const copy = join(folder, "pdf.worker.mjs");
    copyFileSync(SERVED_WORKER, copy);
    execFileSync("patch", ["--reverse", "--batch", "--silent", copy, "-i", join(root, "patches", PATCH)]);
    return readFileSync(copy);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Per page of the document: its text content read whole, its items as read
// from the stream, and how many chunks the stream gave.
const PAGE = `<!DOCTYPE html><meta charset="utf-8"><script type="module">
import * as pdfjsLib from "/pdf.mjs";
// Font names carry the document's number in this page, not the worker's.
const plain = (value) => JSON.stringify(value).replace(/"g_d[0-9]+_/g, '"g_');
window.readText = async (workerUrl, base64) => {
  const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const worker = new pdfjsLib.PDFWorker({ port: new Worker(workerUrl, { type: "module" }) });
  const pdf = await pdfjsLib.getDocument({ data, worker, cMapUrl: "/web/cmaps/", cMapPacked: true,
    standardFontDataUrl: "/web/standard_fonts/", isEvalSupported: false }).promise;
  const pages = [];
  for (let n = 1; n <= pdf.numPages; n++) {
    const page = await pdf.getPage(n);
    const whole = await page.getTextContent({ includeMarkedContent: true });
    const reader = page.streamTextContent().getReader();
    const streamed = [];
    let chunks = 0;
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      chunks += 1;
      streamed.push(...value.items);
    }
    pages.push({ whole: plain(whole), streamed: plain(streamed), items: streamed.length, chunks });
  }
  await pdf.destroy();
  worker.destroy();
  return pages;
};
window.ready = true;
</script>`;

test("the served pdf.js worker is the published one with the text batch patch only", () => {
  const served = readFileSync(SERVED_WORKER);
  expect(PATCH).toBeTruthy();
  expect(sha256(served)).not.toBe(PUBLISHED_SHA256);
  expect(served.toString("utf8")).toMatch(/^const TEXT_CHUNK_BATCH_SIZE = 1000;$/m);
  expect(sha256(publishedWorker())).toBe(PUBLISHED_SHA256);
});

test("the patched worker gives every page's text content item for item as published, in one chunk a page", async ({
  page,
  baseURL,
}) => {
  const published = publishedWorker();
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
  ];
  for (const [name, bytes] of documents) {
    const base64 = bytes.toString("base64");
    const before = await page.evaluate(([url, data]) => window.readText(url, data), [PUBLISHED_PATH, base64]);
    const after = await page.evaluate(([url, data]) => window.readText(url, data), ["/pdf.worker.mjs", base64]);
    expect(
      after.map(({ whole, streamed }) => ({ whole, streamed })),
      name,
    ).toEqual(before.map(({ whole, streamed }) => ({ whole, streamed })));
    for (const { items, chunks } of after) expect(chunks, name).toBe(items === 0 ? 0 : Math.ceil(items / 1000));
    // The long document's pages hold about forty items each: several
    // chunks a page from the published worker, one from the patched.
    if (name.startsWith("long-")) {
      expect(before.map(({ chunks }) => chunks >= 4)).toEqual(before.map(() => true));
      expect(after.map(({ chunks }) => chunks)).toEqual(after.map(() => 1));
    }
  }
});
