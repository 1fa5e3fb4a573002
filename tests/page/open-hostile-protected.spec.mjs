// Hostile protected files added to a document with unsaved work: the
// decryption runs in its worker, so the page keeps answering; each file
// ends with its sentence in a time judged against adding a well-formed
// protected file in the same run, the renderer's memory (page and worker)
// and the page's heap are read meanwhile, and the document and its unsaved
// text stay as they were. Cancel on the overlay ends a long read silently.
// A hostile workflow file is refused before it is parsed.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, recordDialogs, rendererMemory, waitForPages } from "./open-helpers.mjs";
import { typeTextBox } from "./automation-batch-helpers.mjs";
import {
  hugeObjectCount,
  ordinaryProtectedFile,
  sharedUnterminatedString,
  streamsWithoutEnd,
} from "../fixtures/hostile/encrypted-hostile.mjs";
import { scaled } from "../support/timing.mjs";

const MEBIBYTE = 1024 * 1024;
// Besides four times the file and the engine's fixed 64 MiB, the browser's
// own allocations while a worker starts and ends.
const RENDERER_GROWTH_LIMIT = 512 * MEBIBYTE;

test.describe.configure({ timeout: scaled(120_000) });

// Appends the file `bytes` (base64) named `name` as Add Pages does, while
// the page counts the longest gap between its own timer ticks; answers
// {ms, longestGapMs, heapBytes}.
function appendTimed(page, name, base64) {
  return page.evaluate(
    async ({ name: fileName, data }) => {
      const bytes = Uint8Array.from(atob(data), (char) => char.charCodeAt(0));
      const file = new File([bytes], fileName, { type: "application/pdf" });
      let last = performance.now();
      let longestGapMs = 0;
      const ticker = setInterval(() => {
        const now = performance.now();
        longestGapMs = Math.max(longestGapMs, now - last);
        last = now;
      }, 10);
      const started = performance.now();
      await window.__QUILLSPAN_TEST__.appendMultiplePdfs([file]);
      const ms = performance.now() - started;
      clearInterval(ticker);
      return { ms, longestGapMs, heapBytes: performance.memory?.usedJSHeapSize ?? null };
    },
    { name, data: Buffer.from(base64).toString("base64") },
  );
}

const documentState = (page) =>
  page.evaluate(() => ({
    pages: document.querySelectorAll("#pdf-container .page").length,
    note: JSON.stringify([...window.annotations.values()]).includes("Unsaved note"),
    unsaved: window.hasUnsavedChanges,
  }));

test("hostile protected files added to unsaved work end with their sentence; the work stays", async ({
  page,
  browser,
}) => {
  const dialogs = recordDialogs(page);
  await openEditor(page);
  await chooseFiles(page, [fixture("text-3-pages.pdf")]);
  await waitForPages(page, 3);
  await typeTextBox(page, "Unsaved note");
  const browserSession = await browser.newBrowserCDPSession();

  // The baseline: a well-formed protected file of 1 MiB, one page, added in this run.
  const baseline = await appendTimed(page, "ordinary.pdf", ordinaryProtectedFile(MEBIBYTE));
  await waitForPages(page, 4);
  expect(dialogs).toEqual([]);
  const kept = await documentState(page);
  expect(kept).toEqual({ pages: 4, note: true, unsaved: true });

  const cases = [
    { name: "count.pdf", bytes: hugeObjectCount(1_000_000_000), sentence: /claims 1000000000 objects/ },
    { name: "count-5e7.pdf", bytes: hugeObjectCount(50_000_000), sentence: /claims 50000000 objects/ },
    // Its streams are all damaged: what decrypts is a catalog without pages.
    { name: "streams.pdf", bytes: streamsWithoutEnd(60_000), sentence: /^Error adding PDFs: / },
    {
      name: "string-4.pdf",
      bytes: sharedUnterminatedString({ entries: 2000, stringBytes: 4 * MEBIBYTE }),
      sentence: /lists two objects at the same place/,
    },
    {
      name: "string-8.pdf",
      bytes: sharedUnterminatedString({ entries: 400, stringBytes: 8 * MEBIBYTE }),
      sentence: /lists two objects at the same place/,
    },
  ];
  for (const { name, bytes, sentence } of cases) {
    const before = Math.max(...(await rendererMemory(browserSession)), 0);
    let peak = before;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        peak = Math.max(peak, ...(await rendererMemory(browserSession)), 0);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    })();
    const seen = dialogs.length;
    const result = await appendTimed(page, name, bytes);
    sampling = false;
    await sampler;
    testInfoLog(name, bytes.length, result, peak - before);
    expect(dialogs.slice(seen), name).toEqual([expect.stringMatching(/^Error adding PDFs: /)]);
    expect(dialogs.at(-1), name).toMatch(sentence);
    expect(result.ms, `${name} against the baseline's ${Math.round(baseline.ms)} ms`).toBeLessThan(
      5 * baseline.ms + 500,
    );
    // The page never waits on the engine: its timer runs as often as during the baseline's own work.
    expect(result.longestGapMs, name).toBeLessThan(Math.max(baseline.longestGapMs, baseline.ms / 4) + 250);
    expect(peak - before, name).toBeLessThan(4 * bytes.length + RENDERER_GROWTH_LIMIT);
    expect(await documentState(page), name).toEqual(kept);
  }
});

// Figures of each case, for the report of the run.
function testInfoLog(name, size, { ms, longestGapMs, heapBytes }, rendererGrowth) {
  test.info().annotations.push({
    type: "figures",
    description:
      `${name} (${size} bytes): ${Math.round(ms)} ms, longest page stall ${Math.round(longestGapMs)} ms, ` +
      `page heap ${heapBytes === null ? "n/a" : `${Math.round(heapBytes / MEBIBYTE)} MiB`}, ` +
      `renderer growth ${Math.round(rendererGrowth / MEBIBYTE)} MiB`,
  });
}

test("Cancel on the overlay ends a long read silently and the document stays", async ({ page }) => {
  const dialogs = recordDialogs(page);
  await openEditor(page);
  await chooseFiles(page, [fixture("text-3-pages.pdf")]);
  await waitForPages(page, 3);
  // Two million tiny objects and an /Encrypt entry, made in the page: the worker reads them for a while.
  const appending = page.evaluate(async () => {
    const body = Array.from({ length: 2000 }, (_, block) =>
      Array.from({ length: 1000 }, (_, index) => `${block * 1000 + index + 2} 0 obj 0 endobj\n`).join(""),
    ).join("");
    const text = `%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\n${body}trailer\n<< /Root 1 0 R /Encrypt 2 0 R >>\n`;
    const file = new File([text], "slow.pdf", { type: "application/pdf" });
    await window.__QUILLSPAN_TEST__.appendMultiplePdfs([file]);
  });
  const cancel = page.locator("#loading-cancel");
  await expect(cancel).toBeVisible({ timeout: scaled(30_000) });
  await expect(page.locator("#loading-message")).toHaveText(/Reading protected PDF\.\.\. \d+%/);
  await cancel.click();
  await appending;
  expect(dialogs).toEqual([]);
  await expect(page.locator("#loading-overlay")).toBeHidden();
  await expect(cancel).toBeHidden();
  expect((await documentState(page)).pages).toBe(3);
});

test("a 20 MB workflow file of nested arrays is refused before it is parsed", async ({ page }) => {
  await openEditor(page);
  const result = await page.evaluate(async () => {
    const levels = 10 * 1000 * 1000;
    const file = new File(["[".repeat(levels), "]".repeat(levels)], "nested.json", { type: "application/json" });
    const imported = await window.__QUILLSPAN_TEST__.importPortableAutomationWorkflow(file);
    const toasts = [...document.querySelectorAll(".toast .toast-body")].map((node) => node.textContent);
    return { imported, toast: toasts.at(-1) };
  });
  expect(result).toEqual({
    imported: false,
    toast: "Workflow import failed: The file nests its values more than 40 levels deep, deeper than a workflow can.",
  });
});
