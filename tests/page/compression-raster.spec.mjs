// Rasterisation and image recompression in Chromium: the compression
// worker renders the giant vector run of a page with pdf.js on an
// OffscreenCanvas in its own thread, and the file it answers carries one
// JPEG of the page at the level's scale while the legend stays text; a
// Flate photo comes back as a JPEG made by jpeg-js through the bundle's
// byte buffer.
import { test, expect } from "./support/fixtures.mjs";
import { execFileSync } from "node:child_process";
import { flatePhotoDocument, giantDrawingDocument } from "../fixtures/optimize/vector-drawings.mjs";
import { writeScratch } from "../node/export/support.mjs";

test.describe.configure({ timeout: 240_000 });

const RASTER_WARNING =
  "zez-aduz structural optimizer rasterized 1 giant non-text page segment while preserving " + "original text objects.";

// Runs in the page: one request to a new compression worker; answers the
// messages it posted, the result as its bytes in base64. The bytes travel
// as base64 both ways: Playwright passes an array element by element, which
// took a minute for a 6 MB file.
async function compressInWorker([base64, compressionLevel, pageWorkTimeoutMs]) {
  const { COMPRESSION_WORKER_PATH } = await import("/js/export/compression.js");
  const { base64ToBytes, bytesToBase64 } = await import("/js/bytes.js");
  const url = URL.createObjectURL(new Blob([base64ToBytes(base64)], { type: "application/pdf" }));
  const worker = new Worker(COMPRESSION_WORKER_PATH, { type: "module" });
  const messages = [];
  try {
    await new Promise((resolve, reject) => {
      worker.onerror = (event) => reject(new Error(`worker error: ${event.message}`));
      worker.onmessage = (event) => {
        messages.push(event.data);
        if (event.data?.type !== "engineReport" && event.data?.type !== "pageRender") resolve();
      };
      worker.postMessage({ psDataURL: url, engineMode: "next", compressionLevel, pageWorkTimeoutMs });
    });
    const answer = messages.at(-1);
    if (typeof answer === "string") {
      const response = await fetch(answer);
      URL.revokeObjectURL(answer);
      messages[messages.length - 1] = { result: bytesToBase64(new Uint8Array(await response.arrayBuffer())) };
    }
    return messages;
  } finally {
    worker.terminate();
  }
}

const imagesOf = (path) =>
  execFileSync("pdfimages", ["-list", path], { encoding: "utf8" })
    .split("\n")
    .slice(2)
    .filter((line) => line.trim())
    .map((line) => line.trim().split(/\s+/).slice(3, 9).join(" "));

for (const [workerLevel, size] of [
  ["ebook", "918 1188"],
  ["screen", "612 792"],
]) {
  test(`at ${workerLevel} the worker rasterises the drawing with pdf.js and keeps the legend as text`, async ({
    page,
  }) => {
    const input = await giantDrawingDocument();
    await page.goto("/index.html");
    const messages = await page.evaluate(compressInWorker, [
      Buffer.from(input).toString("base64"),
      workerLevel,
      15_000,
    ]);
    // The render is announced before and after, so the page can end a worker stuck in it.
    expect(messages.slice(0, 2)).toEqual([
      { type: "pageRender", state: "start" },
      { type: "pageRender", state: "end" },
    ]);
    expect(messages.slice(2).map((message) => Object.keys(message))).toEqual([["type", "report"], ["result"]]);
    const [{ report }, answer] = messages.slice(2);
    const result = Buffer.from(answer.result, "base64");
    expect(report).toMatchObject({ status: "ok", compressionLevel: workerLevel });
    expect(report.warnings).toContain(RASTER_WARNING);
    const path = writeScratch(result, `raster-${workerLevel}.pdf`);
    expect(result.length).toBeLessThan(input.length - 65_536);
    expect(imagesOf(path)).toEqual([`${size} rgb 3 8 jpeg`]);
    expect(execFileSync("pdftotext", [path, "-"], { encoding: "utf8" })).toContain("Legend");
    execFileSync("qpdf", ["--check", path], { stdio: "ignore" });
  });
}

test("at ebook a 2000 x 1300 Flate photo comes back as an 1800 x 1170 JPEG", async ({ page }) => {
  const input = await flatePhotoDocument(2000, 1300);
  await page.goto("/index.html");
  const messages = await page.evaluate(compressInWorker, [Buffer.from(input).toString("base64"), "ebook"]);
  const [{ report }, answer] = messages;
  const result = Buffer.from(answer.result, "base64");
  expect(report.warnings).toEqual(
    expect.arrayContaining([
      "zez-aduz structural optimizer recompressed 1 image XObject to JPEG.",
      "zez-aduz structural optimizer downsampled 1 image XObject before JPEG recompression.",
    ]),
  );
  const path = writeScratch(result, "photo-ebook.pdf");
  expect(imagesOf(path)).toEqual(["1800 1170 rgb 3 8 jpeg"]);
  expect(result.length).toBeLessThan(input.length / 10);
});
