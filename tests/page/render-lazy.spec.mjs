// Long documents: only the canvases near the view are rendered, each once,
// and a document opened while another still renders gets no drawing of it.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, longDocumentPath, pageBoxes, waitForPages } from "./open-helpers.mjs";
import { waitUntilQuiet } from "./support/quiet.mjs";

const LONG_PAGES = 300;
const EAGER_PAGES = 6;

test.describe.configure({ timeout: 180_000 });

// Wraps the library's page render so every call is recorded with its page
// number, its document and its canvas.
async function recordRenders(page) {
  await page.evaluate(async () => {
    const { PDFDocument } = window.PDFLib;
    const probe = await PDFDocument.create();
    probe.addPage([10, 10]);
    const data = await probe.save();
    const doc = await window.pdfjsLib.getDocument(window.createPdfJsDocumentOptions({ data })).promise;
    const prototype = Object.getPrototypeOf(await doc.getPage(1));
    const render = prototype.render;
    window.__renders = [];
    prototype.render = function recorded(params) {
      window.__renders.push({ page: this.pageNumber, transport: this._transport, canvas: params.canvas });
      return render.call(this, params);
    };
    await doc.destroy();
  });
}

// Pages rendered (by number) for the open document, with how many times each.
function renderCounts(page) {
  return page.evaluate(() => {
    const counts = {};
    for (const call of window.__renders) {
      if (call.transport !== window.currentPdf._transport) continue;
      // Thumbnails draw the same pages on their own canvases; only page boxes count here.
      if (!call.canvas?.closest?.("#pdf-container")) continue;
      counts[call.page] = (counts[call.page] ?? 0) + 1;
    }
    return counts;
  });
}

// Every render call so far, and whether a page box is being drawn.
function renderActivity(page) {
  return page.evaluate(() => ({
    renders: window.__renders.length,
    busy: document.querySelector('#pdf-container .page[data-canvas-render-state="rendering"]') !== null,
  }));
}

const renderingStopped = (page) => waitUntilQuiet(page, () => renderActivity(page));

function scrollToPage(page, num) {
  return page.evaluate((n) => {
    const box = document.querySelector(`#pdf-container .page[data-page-num="${n}"]`);
    document.getElementById("pdf-container").scrollTop = box.offsetTop;
  }, num);
}

// Waits until page box `num` is drawn or has failed (a failed page is never
// drawn: the test then fails at once, naming what the page reported).
async function waitRendered(page, num, problems) {
  const handle = await page.waitForFunction((n) => {
    const state = document.querySelector(`#pdf-container .page[data-page-num="${n}"]`)?.dataset.canvasRenderState;
    return (state === "rendered" || state === "error") && state;
  }, num);
  expect(await handle.jsonValue(), `page ${num}; the page reported: ${problems.join("; ")}`).toBe("rendered");
}

test.beforeEach(async ({ page }) => {
  await openEditor(page);
  await recordRenders(page);
});

test("a 300-page document renders only the pages near the view, each once", async ({ page, pageProblems }) => {
  await chooseFiles(page, [await longDocumentPath()]);
  await waitForPages(page, LONG_PAGES);
  const boxes = await pageBoxes(page);
  const rendered = boxes.filter((box) => box.state === "rendered").map((box) => box.num);
  expect(rendered).toEqual([1, 2, 3, 4, 5, 6]);
  expect(boxes.slice(EAGER_PAGES).every((box) => box.state === "pending" && box.bitmap.join("x") === "1x1")).toBe(true);
  expect(boxes.every((box) => box.text.includes(`Page ${box.num}`))).toBe(true);

  await scrollToPage(page, 200);
  await waitRendered(page, 200, pageProblems);
  await renderingStopped(page);
  await scrollToPage(page, 198);
  await renderingStopped(page);
  await scrollToPage(page, 200);
  await waitRendered(page, 201, pageProblems);
  await renderingStopped(page);

  const counts = await renderCounts(page);
  const pages = Object.keys(counts)
    .map(Number)
    .sort((a, b) => a - b);
  const near = pages.filter((num) => num > EAGER_PAGES);
  expect(pages.slice(0, EAGER_PAGES)).toEqual([1, 2, 3, 4, 5, 6]);
  expect(near.length).toBeGreaterThan(1);
  expect(near.every((num) => num >= 194 && num <= 206)).toBe(true);
  expect(Object.values(counts).every((count) => count === 1)).toBe(true);
  const states = Object.fromEntries((await pageBoxes(page)).map((box) => [box.num, box.state]));
  expect(near.every((num) => states[num] === "rendered")).toBe(true);
  expect(states[100]).toBe("pending");
  expect(pageProblems).toEqual([]);
});

// No render of `oldTransport`'s document may target a canvas of the page area.
function staleDrawings(page) {
  return page.evaluate(() =>
    window.__renders
      .filter((call) => call.transport === window.__oldTransport && call.canvas.isConnected)
      .map((call) => call.page),
  );
}

async function expectOnlySecondDocument(page) {
  await waitForPages(page, 2);
  await renderingStopped(page);
  const boxes = await pageBoxes(page);
  expect(boxes.map((box) => box.text.includes(`Two page ${box.num} of 2`))).toEqual([true, true]);
  expect(await staleDrawings(page)).toEqual([]);
}

test("a second file opened while the first is still loading gets no stale pages or drawings", async ({ page }) => {
  await chooseFiles(page, [await longDocumentPath()]);
  await page.waitForFunction(() => document.querySelectorAll("#pdf-container .page").length >= 8);
  await page.evaluate(() => {
    window.__oldTransport = window.currentPdf._transport;
  });
  await chooseFiles(page, [fixture("text-2-pages.pdf")]);
  await expectOnlySecondDocument(page);
});

test("a second file opened while lazy renders are queued gets no drawing of the first", async ({ page }) => {
  await chooseFiles(page, [await longDocumentPath()]);
  await waitForPages(page, LONG_PAGES);
  await page.evaluate(() => {
    window.__oldTransport = window.currentPdf._transport;
  });
  await scrollToPage(page, 150);
  await page.waitForFunction(() => document.querySelector(".page[data-canvas-render-state='rendering']"));
  await page.click("#new-file-btn");
  await chooseFiles(page, [fixture("text-2-pages.pdf")]);
  await expectOnlySecondDocument(page);
});
