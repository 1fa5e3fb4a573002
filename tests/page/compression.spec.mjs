// Compression in Chromium: the real compression worker and optimizer
// bundle as staged. Ten downloads at each level (a worker that is ended
// before its result is read loses about three in ten), each with its toast,
// its report and its file name; and the worker's own answers to odd requests.
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, expectDownloadIdle, openDocument, pageTexts, qpdfCheck } from "./export-helpers.mjs";
import { fileURLToPath } from "node:url";
import { statSync } from "node:fs";

test.describe.configure({ timeout: 240_000 });

const FIXTURE = fileURLToPath(new URL("../fixtures/optimize/mixed-content.pdf", import.meta.url));
const FIXTURE_PAGES = 3;
const DOWNLOADS_PER_LEVEL = 10;
// How long the button shows "Downloaded!", and a little more.
const DONE_SHOWN_MS = 2000;
const LEVELS = [
  { level: "low", title: "Light", workerLevel: "prepress" },
  { level: "medium", title: "Medium", workerLevel: "printer" },
  { level: "high", title: "High", workerLevel: "ebook" },
  { level: "max", title: "Maximum", workerLevel: "screen" },
];
const REPORT_LOG = /^console warning: \[PDF-ENGINE-REPORT\]/;
const REPORT_FIELDS = [
  "recordedAt",
  "source",
  "operation",
  "createdAt",
  "requestedMode",
  "engineUsed",
  "durationMs",
  "inputBytes",
  "outputBytes",
  "compressionLevel",
  "warnings",
  "status",
];

const compressionReports = (page) =>
  page.evaluate(() =>
    (window.__QUILLSPAN_LAST_ENGINE_REPORTS ?? []).filter((report) => report.source === "background-worker"),
  );

for (const { level, title, workerLevel } of LEVELS) {
  test(`ten downloads at ${level} all succeed, each compressed, reported and named with the level`, async ({
    page,
    pageProblems,
  }) => {
    const inputSize = statSync(FIXTURE).size;
    const inputText = pageTexts(FIXTURE, FIXTURE_PAGES);
    // The page's clock runs as usual but can be moved on, past the time the
    // button shows "Downloaded!" after each download.
    await page.clock.install();
    await openDocument(page, FIXTURE, FIXTURE_PAGES);
    await page.click("#dropdown-toggle");
    await page.click(`.compression-option[data-compression="${level}"]`);
    await expect(page.locator("#save-btn .btn-label")).toHaveText(`Download (${title})`);
    for (let attempt = 1; attempt <= DOWNLOADS_PER_LEVEL; attempt += 1) {
      const { path, suggested } = await downloadExport(page, `${level}-${attempt}.pdf`);
      expect(suggested).toBe(`mixed-content_${level}.pdf`);
      const toast = page.locator(".toast", { has: page.locator(".toast-title", { hasText: "Compression" }) });
      await expect(toast).toHaveCount(1);
      await expect(toast.locator(".toast-body")).toHaveText(/^Compressed \d+ KB to \d+ KB \(\d+% smaller\)\.$/);
      await expect(page.locator("#save-btn .btn-label")).toHaveText("Downloaded!");
      await page.clock.fastForward(DONE_SHOWN_MS);
      await expectDownloadIdle(page, `Download (${title})`);
      await toast.locator(".toast-close").click();
      expect(statSync(path).size, `download ${attempt}`).toBeLessThan(inputSize);
      expect(qpdfCheck(path).status, `download ${attempt}`).toBe(0);
      expect(pageTexts(path, FIXTURE_PAGES), `download ${attempt}`).toEqual(inputText);
    }
    const reports = await compressionReports(page);
    expect(reports).toHaveLength(DOWNLOADS_PER_LEVEL);
    for (const report of reports) {
      expect(Object.keys(report)).toEqual(REPORT_FIELDS);
      expect(report).toMatchObject({
        source: "background-worker",
        operation: "compress",
        requestedMode: "next",
        engineUsed: "zez-aduz-structural-optimize",
        compressionLevel: workerLevel,
        status: "ok",
        inputBytes: inputSize,
      });
      expect(report.outputBytes).toBeLessThan(inputSize);
    }
    expect(pageProblems.filter((line) => !REPORT_LOG.test(line))).toEqual([]);
  });
}

// Runs in the page: one request straight to a new compression worker;
// answers every message it posted until the first that is not a report.
async function askWorker([bytes, compressionLevel, revokeFirst]) {
  const { COMPRESSION_WORKER_PATH } = await import("/js/export/compression.js");
  const url = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: "application/pdf" }));
  if (revokeFirst) URL.revokeObjectURL(url);
  const worker = new Worker(COMPRESSION_WORKER_PATH, { type: "module" });
  const messages = [];
  try {
    await new Promise((resolve, reject) => {
      worker.onerror = (event) => reject(new Error(`worker error: ${event.message}`));
      worker.onmessage = (event) => {
        messages.push(event.data);
        if (event.data?.type !== "engineReport") resolve();
      };
      worker.postMessage({ psDataURL: url, engineMode: "next", compressionLevel });
    });
    const answer = messages.at(-1);
    if (typeof answer === "string") {
      const response = await fetch(answer);
      URL.revokeObjectURL(answer);
      messages[messages.length - 1] = { resultBytes: (await response.arrayBuffer()).byteLength };
    }
    return messages;
  } finally {
    worker.terminate();
  }
}

test.describe("the compression worker", () => {
  test("an unknown level runs as ebook; the report comes first, then the result's object URL", async ({ page }) => {
    const bytes = [...(await import("node:fs")).readFileSync(FIXTURE)];
    await page.goto("/index.html");
    for (const level of [undefined, "bogus"]) {
      const [report, answer, ...rest] = await page.evaluate(askWorker, [bytes, level, false]);
      expect(rest).toEqual([]);
      expect(report.type).toBe("engineReport");
      expect(report.report).toMatchObject({ compressionLevel: "ebook", status: "ok", inputBytes: bytes.length });
      expect(answer.resultBytes).toBe(report.report.outputBytes);
      expect(answer.resultBytes).toBeLessThan(bytes.length);
    }
  });

  test("a revoked request URL and a PDF it refuses answer an error report and the error", async ({ page }) => {
    await page.goto("/index.html");
    const revoked = await page.evaluate(askWorker, [[37, 80, 68, 70], "printer", true]);
    expect(revoked.map((message) => Object.keys(message))).toEqual([["type", "report"], ["error"]]);
    expect(revoked[0].report).toMatchObject({
      status: "error",
      inputBytes: 0,
      outputBytes: 0,
      compressionLevel: "printer",
      error: revoked[1].error,
    });
    const unreadable = [
      ...(await import("node:fs")).readFileSync(
        fileURLToPath(new URL("../fixtures/optimize/unreadable-filter.pdf", import.meta.url)),
      ),
    ];
    const refused = await page.evaluate(askWorker, [unreadable, "prepress", false]);
    expect(refused[1].error).toMatch(
      /^zez-aduz structural optimizer does not support this PDF yet: Page 1 stream 1 is unsupported: /,
    );
    expect(refused[0].report).toMatchObject({
      status: "error",
      inputBytes: unreadable.length,
      error: refused[1].error,
    });
  });
});
