// Hostile and broken files: a decompression bomb on one page leaves that
// page in the "error" state with a toast while the others open, within the
// page time limit and a memory bound, and the next document opens; each
// broken file opens what can be opened or gives the alert, never hangs.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, longDocumentPath, recordDialogs, waitForPages } from "./open-helpers.mjs";
import {
  BROKEN_DOCUMENTS,
  bombStreamData,
  decompressionBomb,
  formAndBombDocument,
} from "../fixtures/hostile/hostile-documents.mjs";
import { arrangePages, downloadExport, expectDownloadIdle } from "./export-helpers.mjs";
import { deleteWithButton, hoverPane, thumbnail } from "./pages-helpers.mjs";
import { scaled } from "../support/timing.mjs";

const OPEN_FAILED = "This PDF could not be opened. The file may be damaged or incomplete.";
const OPEN_FAILED_ALERT = new RegExp(`^${OPEN_FAILED.replace(/\./g, "\\.")}$`);
const INFLATE_BOUND_ALERT =
  /^This PDF could not be opened\. The file's object streams inflate to more than 64 MiB; it is not read\.$/;
// The watchdogs are shortened through the test object (15 s and 5 s in
// use): a page's work is given up on after PAGE_LIMIT_MS and a worker that
// leaves a question unanswered for STALL_MS is ended, then the other pages
// are tried alone. The page time limit (15 s) still bounds the wait.
const PAGE_LIMIT_MS = 2_000;
const STALL_MS = 1_000;
const BOMB_SETTLED_MS = 15_000;
// The renderer process (the page and the library's worker) must stay
// below this while the bomb is opened; the bomb inflates to 4 GiB. The
// stalled worker inflates until it is ended, so the peak grows with the
// machine's speed and the stall limit: 0.6 to 1.3 GiB were measured on one
// machine under different loads with a 5 s limit.
const RENDERER_MEMORY_LIMIT = 3 * 1024 ** 3;

// Shortens the open page's watchdogs (they are back at their defaults on
// every load of the page); answers the limits set.
async function shortenWatchdogs(page) {
  const limits = { pageWorkMs: scaled(PAGE_LIMIT_MS), workerStallMs: scaled(STALL_MS) };
  await page.waitForFunction(() => typeof window.__QUILLSPAN_TEST__?.setWatchdogs === "function");
  await page.evaluate((wanted) => window.__QUILLSPAN_TEST__.setWatchdogs(wanted), limits);
  return limits;
}

// Opens the editor with short watchdogs.
async function openWithShortWatchdogs(page) {
  await openEditor(page);
  await shortenWatchdogs(page);
}

function writeFixture(testInfo, name, bytes) {
  const path = testInfo.outputPath(name);
  writeFileSync(path, bytes);
  return path;
}

// The resident size of every renderer process of the browser, in bytes.
async function rendererMemory(browserSession) {
  const { processInfo } = await browserSession.send("SystemInfo.getProcessInfo");
  const sizes = [];
  for (const info of processInfo.filter((entry) => entry.type === "renderer")) {
    try {
      const status = readFileSync(`/proc/${info.id}/status`, "utf8");
      sizes.push(Number(/VmRSS:\s+(\d+)/.exec(status)[1]) * 1024);
    } catch {
      // The process ended meanwhile.
    }
  }
  return sizes;
}

function boxStates(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#pdf-container .page")].map((box) => ({
      num: Number(box.dataset.pageNum),
      state: box.dataset.canvasRenderState,
      ready: box.querySelector(".textLayer")?.dataset.ready ?? null,
      text: box.querySelector(".textLayer")?.textContent ?? "",
    })),
  );
}

test.describe("a decompression bomb on page 2", () => {
  test.setTimeout(scaled(120_000));

  test("fails page 2 alone, in time and memory, and the next file opens", async ({ page, browser }, testInfo) => {
    const dialogs = recordDialogs(page);
    const bomb = decompressionBomb();
    expect(bomb.length).toBeLessThan(20_000);
    const path = writeFixture(testInfo, "bomb.pdf", bomb);
    await openWithShortWatchdogs(page);
    await page.waitForFunction(() => typeof window.__QUILLSPAN_TEST__?.loadPdf === "function");
    const browserSession = await browser.newBrowserCDPSession();
    let peak = 0;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        peak = Math.max(peak, ...(await rendererMemory(browserSession)), 0);
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    })();
    const started = Date.now();
    await chooseFiles(page, [path]);
    await waitForPages(page, 3).catch(() => {});
    await page.waitForFunction(
      () => window.__marramPagesLoading === false && document.querySelectorAll("#pdf-container .page").length === 3,
      null,
      { timeout: scaled(BOMB_SETTLED_MS) },
    );
    const elapsed = Date.now() - started;
    sampling = false;
    await sampler;
    testInfo.annotations.push({
      type: "bomb",
      description: `settled in ${elapsed} ms, renderer peak ${(peak / 2 ** 20).toFixed(0)} MiB`,
    });
    console.log(`bomb: settled in ${elapsed} ms, renderer peak ${(peak / 2 ** 20).toFixed(0)} MiB`);

    const boxes = await boxStates(page);
    expect(boxes.map(({ num, state, ready }) => [num, state, ready])).toEqual([
      [1, "rendered", "true"],
      [2, "error", null],
      [3, "rendered", "true"],
    ]);
    expect(boxes[0].text).toContain("Page 1 of 3");
    expect(boxes[2].text).toContain("Page 3 of 3");
    await expect(page.locator("#toast-container")).toContainText("Page 2 could not be read");
    expect(dialogs).toEqual([]);
    expect(peak).toBeGreaterThan(0);
    expect(peak).toBeLessThan(RENDERER_MEMORY_LIMIT);

    // The replaced worker serves the next document.
    await page.locator("#new-file-btn").click();
    await chooseFiles(page, [fixture("text-2-pages.pdf")]);
    await waitForPages(page, 2);
    const next = await boxStates(page);
    expect(next.map(({ state, ready }) => [state, ready])).toEqual([
      ["rendered", "true"],
      ["rendered", "true"],
    ]);
    await browserSession.detach();
  });
});

test.describe("without the shared worker", () => {
  test.setTimeout(scaled(120_000));

  test("the library's own worker stuck in the bomb is ended, and page 2 fails alone", async ({ page }, testInfo) => {
    // The shared worker cannot be created, so the library starts a worker
    // of its own for each document; every worker started is recorded.
    await page.addInitScript(() => {
      const NativeWorker = window.Worker;
      window.__workers = [];
      window.Worker = class extends NativeWorker {
        constructor(url, options) {
          if (new Error().stack.includes("ensurePdfJsWorkerWarm")) throw new Error("no shared worker here");
          super(url, options);
          const record = { url: String(url), terminated: false };
          window.__workers.push(record);
          const terminate = this.terminate.bind(this);
          this.terminate = () => {
            record.terminated = true;
            terminate();
          };
        }
      };
    });
    const dialogs = recordDialogs(page);
    await openWithShortWatchdogs(page);
    await chooseFiles(page, [writeFixture(testInfo, "bomb.pdf", decompressionBomb())]);
    await page.waitForFunction(
      () => window.__marramPagesLoading === false && document.querySelectorAll("#pdf-container .page").length === 3,
      null,
      { timeout: scaled(BOMB_SETTLED_MS) },
    );
    const boxes = await boxStates(page);
    expect(boxes.map(({ num, state, ready }) => [num, state, ready])).toEqual([
      [1, "rendered", "true"],
      [2, "error", null],
      [3, "rendered", "true"],
    ]);
    expect(dialogs).toEqual([]);
    const workers = await page.evaluate(() => window.__workers.filter((worker) => worker.url.includes("pdf.worker")));
    expect(workers.length).toBeGreaterThan(1);
    // The worker that inflated the bomb was ended; the document shown runs on a live one.
    expect(workers.some((worker) => worker.terminated)).toBe(true);
    expect(workers.at(-1).terminated).toBe(false);
    expect(await page.evaluate(() => window.currentPdf.getPageLayout().then(() => "answered"))).toBe("answered");
  });
});

test.describe("form values after the worker was replaced", () => {
  test.setTimeout(scaled(120_000));

  test("a value typed on a page built before the replacement is in the export", async ({ page }, testInfo) => {
    const dialogs = recordDialogs(page);
    await openWithShortWatchdogs(page);
    await page.evaluate(() => {
      window.__openedDocuments = [];
      const lib = window.pdfjsLib;
      const getDocument = lib.getDocument;
      Object.defineProperty(lib, "getDocument", {
        configurable: true,
        value: (...args) => {
          window.__openedDocuments.push(args[0]);
          return getDocument(...args);
        },
      });
    });
    await chooseFiles(page, [writeFixture(testInfo, "form-bomb.pdf", formAndBombDocument())]);
    await page.waitForFunction(
      () => window.__marramPagesLoading === false && document.querySelectorAll("#pdf-container .page").length === 3,
      null,
      { timeout: scaled(BOMB_SETTLED_MS) },
    );
    // The stalled worker was replaced and the document opened again on the new one.
    expect(await page.evaluate(() => window.__openedDocuments.length)).toBeGreaterThan(1);
    const field = page.locator('#pdf-container .page[data-page-num="1"] .annotationLayer input');
    await field.fill("Carried over");
    await field.blur();
    const { path: exported } = await downloadExport(page);
    await expectDownloadIdle(page);
    expect(dialogs).toEqual([]);
    const form = JSON.parse(execFileSync("qpdf", ["--json", "--json-key=acroform", exported], { encoding: "utf8" }));
    expect(form.acroform.fields.map((entry) => [entry.fullname, entry.value])).toEqual([["carried", "u:Carried over"]]);
  });
});

test.describe("a render after the load", () => {
  test.setTimeout(scaled(120_000));

  test("that never finishes fails its page in time, a silent worker is replaced, and other pages and thumbnails render", async ({
    page,
  }) => {
    await openEditor(page);
    await chooseFiles(page, [await longDocumentPath()]);
    await waitForPages(page, 300);
    // Shortened once the document is open: the load's many pages in flight keep their full limit.
    const { pageWorkMs: pageLimit } = await shortenWatchdogs(page);
    // Page 200's render never finishes, and the worker stops answering.
    await page.evaluate(async () => {
      const pdf = window.currentPdf;
      window.__stuckPdf = pdf;
      const proxy = await pdf.getPage(200);
      proxy.render = () => {
        let cancel;
        const promise = new Promise((_, reject) => {
          cancel = () => reject(Object.assign(new Error("cancelled"), { name: "RenderingCancelledException" }));
        });
        return { promise, cancel };
      };
      pdf.getPageLayout = () => new Promise(() => {});
    });
    const scrollTo = (num) =>
      page.evaluate((n) => {
        const box = document.querySelector(`#pdf-container .page[data-page-num="${n}"]`);
        document.getElementById("pdf-container").scrollTop = box.offsetTop;
      }, num);
    const started = Date.now();
    await scrollTo(200);
    const stateOf = (num) =>
      page.evaluate(
        (n) => document.querySelector(`#pdf-container .page[data-page-num="${n}"]`).dataset.canvasRenderState,
        num,
      );
    await expect.poll(() => stateOf(200), { timeout: scaled(30_000) }).toBe("error");
    // The page is given up on at its limit, not before.
    expect(Date.now() - started).toBeGreaterThanOrEqual(pageLimit - 100);
    await expect(page.locator("#toast-container")).toContainText("Page 200 could not be read");
    // The document is opened again on a new worker, which renders the next pages.
    await page.waitForFunction(() => window.currentPdf && window.currentPdf !== window.__stuckPdf, null, {
      timeout: scaled(20_000),
    });
    expect(await page.evaluate(() => window.currentPdf.numPages)).toBe(300);
    await scrollTo(260);
    await expect.poll(() => stateOf(260), { timeout: scaled(20_000) }).toBe("rendered");
    expect(await stateOf(200)).toBe("error");
    // A thumbnail not drawn before the replacement renders from the reopened
    // document: the 120 x 160 placeholder gives way to the page at a fifth
    // of its size (Letter: 123 x 159).
    await hoverPane(page);
    await thumbnail(page, 260).scrollIntoViewIfNeeded();
    const thumbnailSize = () =>
      thumbnail(page, 260)
        .locator("canvas")
        .evaluate((canvas) => [canvas.width, canvas.height]);
    await expect.poll(thumbnailSize, { timeout: scaled(20_000) }).toEqual([123, 159]);
  });
});

test.describe("exporting with a failed page", () => {
  test.setTimeout(scaled(120_000));

  test("carries the failed page over with its stored stream unchanged", async ({ page }, testInfo) => {
    const dialogs = recordDialogs(page);
    const path = writeFixture(testInfo, "bomb.pdf", decompressionBomb());
    await openWithShortWatchdogs(page);
    await chooseFiles(page, [path]);
    await page.waitForFunction(
      () => window.__marramPagesLoading === false && document.querySelectorAll("#pdf-container .page").length === 3,
      null,
      { timeout: scaled(BOMB_SETTLED_MS) },
    );
    // A new order makes the export rebuild the document instead of saving the opened bytes.
    await arrangePages(page, [3, 2, 1]);
    const { path: exported } = await downloadExport(page);
    await expectDownloadIdle(page);
    expect(dialogs).toEqual([]);
    const bytes = readFileSync(exported);
    expect(bytes.indexOf(Buffer.from(bombStreamData()))).toBeGreaterThan(0);
    // The other pages are there in the new order (each read alone, so page 2 is never inflated).
    const pageText = (n) =>
      execFileSync("pdftotext", ["-f", String(n), "-l", String(n), exported, "-"], {
        encoding: "utf8",
        timeout: 20_000,
      }).trim();
    expect([pageText(1), pageText(3)]).toEqual(["Page 3 of 3", "Page 1 of 3"]);
  });
});

test.describe("undo with a failed page", () => {
  test.setTimeout(scaled(120_000));

  test("a deleted failed page comes back failed without stalling the others", async ({ page }, testInfo) => {
    const path = writeFixture(testInfo, "bomb.pdf", decompressionBomb());
    await openWithShortWatchdogs(page);
    await chooseFiles(page, [path]);
    await page.waitForFunction(
      () => window.__marramPagesLoading === false && document.querySelectorAll("#pdf-container .page").length === 3,
      null,
      { timeout: scaled(BOMB_SETTLED_MS) },
    );
    await expect(page.locator("#preview-pane .preview-item")).toHaveCount(3);
    await deleteWithButton(page, 2);
    await expect(page.locator("#pdf-container .page")).toHaveCount(2);
    expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.undo())).toBe(true);
    expect(await boxStates(page).then((boxes) => boxes.map(({ num, state, ready }) => [num, state, ready]))).toEqual([
      [1, "rendered", "true"],
      [2, "error", null],
      [3, "rendered", "true"],
    ]);
    // The library's worker was not handed page 2 again: it still answers.
    expect(
      await page.evaluate(() =>
        Promise.race([
          window.currentPdf.getPageLayout().then(() => "answered"),
          new Promise((resolve) => setTimeout(() => resolve("silent"), 3000)),
        ]),
      ),
    ).toBe("answered");
  });
});

// What each broken file opens to: an alert, or these page texts (a page
// the library cannot read shows as null: an error box).
const BROKEN_OUTCOMES = {
  // pdf-lib refuses it.
  "truncated file": OPEN_FAILED_ALERT,
  "missing xref": ["Page 1 of 3", "Page 2 of 3", "Page 3 of 3"],
  "wrong /Length": ["Page 1 of 3", "Page 2 of 3", "Page 3 of 3"],
  "bad object stream": [null],
  "page tree loop": ["Page 1 of 3", null],
  "no page tree": OPEN_FAILED_ALERT,
  // pdf-lib refuses it once its object stream passed the inflate budget.
  "object stream bomb": INFLATE_BOUND_ALERT,
};

test.describe("broken files", () => {
  for (const [name, build] of Object.entries(BROKEN_DOCUMENTS)) {
    test(`${name}: opens what can be opened or alerts, never hangs`, async ({ page }, testInfo) => {
      const dialogs = recordDialogs(page);
      const path = writeFixture(testInfo, `${name.replace(/\W+/g, "-")}.pdf`, build());
      await openWithShortWatchdogs(page);
      await chooseFiles(page, [path]);
      await page.waitForFunction(
        () => {
          const overlay = document.getElementById("loading-overlay");
          return getComputedStyle(overlay).display === "none" && window.__marramPagesLoading !== true;
        },
        null,
        { timeout: scaled(20_000) },
      );
      const expected = BROKEN_OUTCOMES[name];
      if (expected instanceof RegExp) {
        await expect.poll(() => dialogs.length).toBe(1);
        expect(dialogs[0]).toMatch(expected);
        return;
      }
      expect(dialogs).toEqual([]);
      const boxes = await boxStates(page);
      expect(boxes.map((box) => (box.ready === "true" ? box.text.trim() : null))).toEqual(expected);
      // A page without a ready text layer is an error box, and a toast names it.
      expect(boxes.map((box) => box.state)).toEqual(expected.map((text) => (text === null ? "error" : "rendered")));
      for (const [index, text] of expected.entries()) {
        if (text === null)
          await expect(page.locator("#toast-container")).toContainText(`Page ${index + 1} could not be read`);
      }
    });
  }
});
