// Zoom in the page: the keys and the wheel step the zoom, every page box and
// element node follows the zoom from its record, the visible canvases are
// rendered again sharply (pages far below are not), the bitmap of a page
// stays within the canvas cap at 10x, and the current page follows scrolling.
import { createRequire } from "node:module";
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, CSS_PER_POINT, writeScratch, waitForPages } from "./open-helpers.mjs";
import { countRendersUnderWay, waitUntilQuiet } from "./support/quiet.mjs";
import { LETTER, textDocument } from "../fixtures/documents/pdf-builders.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, rgb } = require("pdf-lib-plus-encrypt");

const MAX_CANVAS_PIXELS = 4096 * 4096;
const LETTER_CSS = LETTER.map((points) => points * CSS_PER_POINT);

async function openDocument(page, name, bytes, pageCount) {
  await chooseFiles(page, [writeScratch(name, Buffer.from(bytes).toString("base64"))]);
  await waitForPages(page, pageCount);
  // The load scrolls to page 1 on a later frame and guards that jump for 100 ms.
  await page.evaluate(async () => {
    for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
    await new Promise((resolve) => setTimeout(resolve, 150));
  });
}

// One large page (2000 x 1500 pt) with a black square in its middle.
async function largePageDocument() {
  const doc = await PDFDocument.create();
  const pdfPage = doc.addPage([2000, 1500]);
  pdfPage.drawRectangle({ x: 900, y: 650, width: 200, height: 200, color: rgb(0, 0, 0) });
  return doc.save();
}

function setZoom(page, zoom) {
  return page.evaluate((value) => {
    window.currentZoom = value;
    window.__QUILLSPAN_TEST__.updateZoom(false);
  }, zoom);
}

function pageBoxInfo(page, num) {
  return page.evaluate((n) => {
    const box = document.querySelector(`#pdf-container .page[data-page-num="${n}"]`);
    const canvas = box.querySelector(".canvasWrapper canvas");
    const text = box.querySelector(".textLayer").getBoundingClientRect();
    return {
      width: box.getBoundingClientRect().width,
      height: box.getBoundingClientRect().height,
      bitmap: [canvas.width, canvas.height],
      cssWidth: parseFloat(canvas.style.width),
      textLayerWidth: text.width,
      ratio: window.devicePixelRatio,
    };
  }, num);
}

// The texts the zoom indicator showed while visible, recorded as they
// change: it fades 800 ms after the last zoom, which a busy machine can let
// pass before an assertion looks. Answers a function reading the record.
async function recordIndicator(page) {
  await page.evaluate(() => {
    const indicator = document.getElementById("zoom-indicator");
    window.__indicatorShown = [];
    new MutationObserver(() => {
      if (indicator.classList.contains("visible")) window.__indicatorShown.push(indicator.textContent);
    }).observe(indicator, { attributes: true, childList: true, characterData: true, subtree: true });
  });
  return () => page.evaluate(() => window.__indicatorShown);
}

test.describe.configure({ timeout: 90_000 });

test.describe("zoom", () => {
  test.beforeEach(async ({ page }) => {
    await openEditor(page);
  });

  test("keys and the wheel step the zoom by tenths and the page box follows", async ({ page, pageProblems }) => {
    await openDocument(page, "zoom-keys.pdf", await textDocument("Keys", [LETTER, LETTER]), 2);
    const shown = await recordIndicator(page);
    for (let i = 0; i < 3; i++) await page.keyboard.press("Control+Equal");
    expect(await page.evaluate(() => window.currentZoom)).toBe(1.3);
    await expect(page.locator("#zoom-indicator")).toHaveText("130%");
    expect(await shown()).toContain("130%");
    expect((await pageBoxInfo(page, 1)).width).toBeCloseTo(LETTER_CSS[0] * 1.3, 1);
    await expect(page.locator("#pdf-container")).toHaveClass(/zoomed/);
    await expect(page.locator("#zoom-indicator")).not.toHaveClass(/visible/, { timeout: 3000 });

    await page.keyboard.press("Control+Minus");
    expect(await page.evaluate(() => window.currentZoom)).toBe(1.2);

    // Ctrl+0 in a text field belongs to the field; Ctrl+= still zooms.
    await page.evaluate(() => {
      const field = document.createElement("textarea");
      field.id = "probe-field";
      document.body.appendChild(field);
      field.focus();
    });
    await page.keyboard.press("Control+Digit0");
    expect(await page.evaluate(() => window.currentZoom)).toBe(1.2);
    await page.keyboard.press("Control+Equal");
    expect(await page.evaluate(() => window.currentZoom)).toBe(1.3);
    await page.evaluate(() => document.getElementById("probe-field").remove());
    await page.keyboard.press("Control+Digit0");
    expect(await page.evaluate(() => window.currentZoom)).toBe(1);
    await expect(page.locator("#pdf-container")).not.toHaveClass(/zoomed/);

    const area = await page.locator("#pdf-container").boundingBox();
    await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
    const scrollBefore = await page.evaluate(() => document.getElementById("pdf-container").scrollTop);
    await page.keyboard.down("Control");
    await page.mouse.wheel(0, -100);
    await page.keyboard.up("Control");
    await page.waitForFunction(() => window.currentZoom === 1.1);
    await page.keyboard.down("Control");
    await page.mouse.wheel(0, 100);
    await page.mouse.wheel(0, 100);
    await page.keyboard.up("Control");
    await page.waitForFunction(() => window.currentZoom === 0.9);
    expect(await page.evaluate(() => document.getElementById("pdf-container").scrollTop)).toBe(scrollBefore);

    // Limits: nothing changes below 0.1 or above 10.
    await setZoom(page, 0.1);
    await page.keyboard.press("Control+Minus");
    expect(await page.evaluate(() => window.currentZoom)).toBe(0.1);
    await setZoom(page, 10);
    await page.keyboard.press("Control+Equal");
    expect(await page.evaluate(() => window.currentZoom)).toBe(10);
    expect(pageProblems).toEqual([]);
  });

  test("element nodes are placed from their records at the zoom", async ({ page, pageProblems }) => {
    await openDocument(page, "zoom-elements.pdf", await textDocument("Elements", [LETTER, LETTER]), 2);
    await page.evaluate(() => {
      const box = document.querySelector('#pdf-container .page[data-original-page="1"]');
      const add = (tag, className, id, extra = {}) => {
        const node = document.createElement(tag);
        node.className = className;
        node.dataset.elementId = id;
        Object.assign(node.dataset, extra);
        node.style.position = "absolute";
        box.appendChild(node);
        return node;
      };
      add("img", "drawing-element", "zoom_drawing");
      window.drawingsForTest = {
        id: "zoom_drawing",
        x: 50,
        y: 300,
        width: 40,
        height: 20,
        paths: [
          { x: 50, y: 300 },
          { x: 90, y: 320 },
        ],
      };
      add("div", "black-box", "zoom_box");
      window.blackBoxes.get(1).push({ id: "zoom_box", x: 200, y: 400, width: 80, height: 30 });
      add("div", "text-highlight", "zoom_mark");
      add("div", "text-highlight", "zoom_mark");
      window.highlights.set(1, [
        {
          id: "zoom_mark",
          type: "highlight",
          rects: [
            { x: 10, y: 10, width: 50, height: 12 },
            { x: 10, y: 30, width: 70, height: 12 },
          ],
        },
      ]);
      const table = add("table", "pdf-table", "zoom_table");
      table.innerHTML = "<tbody><tr><td></td><td></td></tr></tbody>";
      window.tables.set(1, [
        {
          id: "zoom_table",
          x: 300,
          y: 500,
          fontSize: 10,
          cells: [
            [
              { width: 80, height: 28 },
              { width: 60, height: 28 },
            ],
          ],
        },
      ]);
    });
    // The text box comes from the text-box tool's registered builder; drawings
    // are not published on window, so the test reaches their map through the module.
    await page.evaluate(async () => {
      const { elementMaps } = await import("/js/elements/element-maps.js");
      const { getElementNodeBuilder } = await import("/js/elements/node-builders.js");
      elementMaps.drawings.set(1, [window.drawingsForTest]);
      const record = { id: "zoom_text", x: 100, y: 60, text: "Zoom me", fontSize: 12, width: 180, height: 28 };
      window.annotations.get(1).push(record);
      const pageBox = document.querySelector('#pdf-container .page[data-original-page="1"]');
      getElementNodeBuilder("annotations")(record, { pageBox, originalPage: 1, zoom: 1 });
    });
    await setZoom(page, 1.5);
    const placed = await page.evaluate(() => {
      const box = document.querySelector('#pdf-container .page[data-original-page="1"]').getBoundingClientRect();
      const rect = (selector, index = 0) => {
        const r = document.querySelectorAll(`#pdf-container ${selector}`)[index].getBoundingClientRect();
        return [r.left - box.left, r.top - box.top, r.width, r.height].map((v) => Math.round(v * 100) / 100);
      };
      const text = document.querySelector(".annotation-text");
      const cell = document.querySelector(".pdf-table td");
      // The delete button (placed in page px, shown on hover) sits by the box's top right corner.
      const deleteButton = text.deleteBtn.style;
      return {
        // The text area's 1 px border lies outside its style size.
        text: [...rect(".annotation-text").slice(0, 2), parseFloat(text.style.width), parseFloat(text.style.height)],
        fontSize: text.style.getPropertyValue("--font-size"),
        drawing: rect(".drawing-element"),
        redaction: rect(".black-box"),
        marks: [rect(".text-highlight", 0), rect(".text-highlight", 1)],
        table: rect(".pdf-table"),
        cell: [cell.style.width, cell.style.fontSize],
        deleteNearCorner:
          Math.abs(parseFloat(deleteButton.left) - 420) < 30 && Math.abs(parseFloat(deleteButton.top) - 90) < 30,
      };
    });
    expect(placed.text).toEqual([150, 90, 270, 42]);
    expect(placed.fontSize).toBe("18px");
    expect(placed.drawing).toEqual([60, 435, 90, 60]);
    expect(placed.redaction).toEqual([300, 600, 120, 45]);
    expect(placed.marks).toEqual([
      [15, 15, 75, 18],
      [15, 45, 105, 18],
    ]);
    expect(placed.table.slice(0, 2)).toEqual([450, 750]);
    expect(placed.cell).toEqual(["120px", "15px"]);
    expect(placed.deleteNearCorner).toBe(true);

    // The record is the truth: back at zoom 1 the node is at 100 base px again.
    await setZoom(page, 1);
    const left = await page.evaluate(() => {
      const box = document.querySelector('#pdf-container .page[data-original-page="1"]').getBoundingClientRect();
      return document.querySelector(".annotation-text").getBoundingClientRect().left - box.left;
    });
    expect(left).toBeCloseTo(100, 1);
    expect(pageProblems).toEqual([]);
  });

  test("at zoom 2 the visible canvases render sharp again and pages far below do not", async ({
    page,
    pageProblems,
  }) => {
    const pages = 12;
    await openDocument(page, "zoom-sharp.pdf", await textDocument("Sharp", Array(pages).fill(LETTER)), pages);
    await countRendersUnderWay(page);
    const before = await pageBoxInfo(page, pages);
    await page.keyboard.press("Control+Equal");
    for (let i = 0; i < 9; i++) await page.keyboard.press("Control+Equal");
    expect(await page.evaluate(() => window.currentZoom)).toBe(2);
    const ratio = before.ratio;
    await page.waitForFunction(
      ([w, r]) => {
        const canvas = document.querySelector('#pdf-container .page[data-page-num="1"] .canvasWrapper canvas');
        return canvas.width === Math.ceil(w * 2 * r);
      },
      [LETTER_CSS[0], ratio],
    );
    const first = await pageBoxInfo(page, 1);
    expect(first.bitmap).toEqual([Math.ceil(LETTER_CSS[0] * 2 * ratio), Math.ceil(LETTER_CSS[1] * 2 * ratio)]);
    expect(first.width).toBeCloseTo(LETTER_CSS[0] * 2, 1);
    // The text layer is scaled by the zoom once, not twice.
    expect(first.textLayerWidth).toBeCloseTo(first.width, 0);
    // The re-render of the visible pages ends and starts no other.
    await waitUntilQuiet(page, () =>
      page.evaluate(() => ({
        bitmaps: [...document.querySelectorAll("#pdf-container .page canvas")].map((canvas) => canvas.width),
        busy: window.__rendersUnderWay > 0,
      })),
    );
    const last = await pageBoxInfo(page, pages);
    expect(last.bitmap).toEqual(before.bitmap);
    expect(last.cssWidth).toBeCloseTo(LETTER_CSS[0] * 2, 1);

    // Recomputing the layers' scale factor (as after a reorder) keeps the single scale.
    await page.evaluate(() => window.__QUILLSPAN_TEST__.updateScaleFactors());
    expect((await pageBoxInfo(page, 1)).textLayerWidth).toBeCloseTo(first.width, 0);
    expect(pageProblems).toEqual([]);
  });

  test("a 10x zoom of a large page shows a capped, drawn canvas", async ({ page, pageProblems }) => {
    await openDocument(page, "zoom-large.pdf", await largePageDocument(), 1);
    await setZoom(page, 10);
    const expectedWidth = 2000 * CSS_PER_POINT * 10;
    await page.waitForFunction((full) => {
      const canvas = document.querySelector("#pdf-container .page .canvasWrapper canvas");
      return canvas.width > 1000 && canvas.width < full;
    }, expectedWidth * 2);
    // Scroll the black square (page centre) into view and read the bitmap there.
    const sample = await page.evaluate(async () => {
      const canvas = document.querySelector("#pdf-container .page .canvasWrapper canvas");
      await new Promise((resolve) => setTimeout(resolve, 300));
      const probe = document.createElement("canvas");
      probe.width = 1;
      probe.height = 1;
      const context = probe.getContext("2d", { willReadFrequently: true });
      const read = (fx, fy) => {
        context.drawImage(canvas, Math.floor(canvas.width * fx), Math.floor(canvas.height * fy), 1, 1, 0, 0, 1, 1);
        return [...context.getImageData(0, 0, 1, 1).data.slice(0, 3)];
      };
      return {
        bitmap: [canvas.width, canvas.height],
        css: parseFloat(canvas.style.width),
        box: parseFloat(canvas.closest(".page").style.width),
        centre: read(0.5, 0.5),
        corner: read(0.1, 0.1),
      };
    });
    expect(sample.bitmap[0] * sample.bitmap[1]).toBeLessThanOrEqual(MAX_CANVAS_PIXELS);
    expect(sample.bitmap[0] * sample.bitmap[1]).toBeGreaterThan(MAX_CANVAS_PIXELS * 0.99);
    expect(sample.bitmap[0] / sample.bitmap[1]).toBeCloseTo(2000 / 1500, 2);
    expect(sample.css).toBeCloseTo(expectedWidth, 0);
    expect(sample.box).toBeCloseTo(expectedWidth, 0);
    expect(sample.centre).toEqual([0, 0, 0]);
    expect(sample.corner).toEqual([255, 255, 255]);
    expect(pageProblems).toEqual([]);
  });

  test("the current page follows scrolling and a jump does not flicker back", async ({ page, pageProblems }) => {
    await openDocument(page, "zoom-current.pdf", await textDocument("Current", Array(8).fill(LETTER)), 8);
    expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.currentPageNum)).toBe(1);
    await page.evaluate(() => {
      const box = document.querySelector('#pdf-container .page[data-page-num="3"]');
      document.getElementById("pdf-container").scrollTop = box.offsetTop - 10;
    });
    await page.waitForFunction(() => window.__QUILLSPAN_TEST__.currentPageNum === 3);
    await expect(page.locator('#preview-pane .preview-item[data-page-num="3"]')).toHaveClass(/active/);
    const most = await page.evaluate(() => window.getMostVisibleEditorPage()?.page.dataset.pageNum);
    expect(most).toBe("3");

    const seen = await page.evaluate(async () => {
      const values = [];
      window.__QUILLSPAN_TEST__.scrollToPage(7);
      for (let i = 0; i < 20; i++) {
        values.push(window.__QUILLSPAN_TEST__.currentPageNum);
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      return values;
    });
    expect(seen.every((value) => value === 7)).toBe(true);
    await expect(page.locator("#preview-pane .preview-item.active")).toHaveAttribute("data-page-num", "7");
    const top = await page.evaluate(() => {
      const area = document.getElementById("pdf-container").getBoundingClientRect();
      return document.querySelector('#pdf-container .page[data-page-num="7"]').getBoundingClientRect().top - area.top;
    });
    expect(Math.abs(top)).toBeLessThan(20);
    expect(pageProblems).toEqual([]);
  });

  test("dragging the page area beside the pages pans it", async ({ page, pageProblems }) => {
    await openDocument(page, "zoom-pan.pdf", await textDocument("Pan", [LETTER, LETTER]), 2);
    await setZoom(page, 2);
    const area = await page.locator("#pdf-container").boundingBox();
    const start = await page.evaluate(() => {
      const container = document.getElementById("pdf-container");
      container.scrollLeft = 200;
      container.scrollTop = container.scrollHeight;
      return container.scrollTop;
    });
    // Below the last page lies its bottom margin: the area around the pages.
    const x = area.x + area.width / 2;
    const y = area.y + area.height - 60;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await expect(page.locator("#pdf-container")).toHaveCSS("cursor", "grabbing");
    await page.mouse.move(x + 50, y + 40, { steps: 4 });
    await page.mouse.up();
    const scroll = await page.evaluate(() => {
      const container = document.getElementById("pdf-container");
      return [container.scrollLeft, container.scrollTop, container.style.cursor];
    });
    expect(scroll).toEqual([150, start - 40, ""]);

    // A press on the page (its text layer) is not a pan.
    const pageRect = await page.locator('#pdf-container .page[data-page-num="2"]').boundingBox();
    const onPage = { x: Math.max(area.x + 100, pageRect.x + 100), y: area.y + 100 };
    await page.mouse.move(onPage.x, onPage.y);
    await page.mouse.down();
    await page.mouse.move(onPage.x + 60, onPage.y + 60, { steps: 3 });
    await page.mouse.up();
    const after = await page.evaluate(() => {
      const container = document.getElementById("pdf-container");
      return [container.scrollLeft, container.scrollTop];
    });
    expect(after).toEqual(scroll.slice(0, 2));
    expect(pageProblems).toEqual([]);
  });
});

test.describe("zoom by touch and in the narrow layout", () => {
  test.use({ hasTouch: true, viewport: { width: 700, height: 900 } });

  test("a pinch scales the zoom without the indicator until a finger lifts; the + and − buttons step it", async ({
    page,
    pageProblems,
  }) => {
    await openEditor(page);
    await openDocument(page, "zoom-pinch.pdf", await textDocument("Pinch", [LETTER, LETTER]), 2);
    // Narrow windows fit the first page at load.
    const fitted = await page.evaluate(() => window.currentZoom);
    expect(fitted).toBeLessThan(1);

    await page.evaluate((startZoom) => {
      window.currentZoom = startZoom;
      window.__QUILLSPAN_TEST__.updateZoom(false);
    }, 1);
    await expect(page.locator("#zoom-indicator")).not.toHaveClass(/visible/, { timeout: 3000 });
    const pinchAt = (distance, type, count = 2) =>
      page.evaluate(
        ([d, kind, n]) => {
          const area = document.getElementById("pdf-container");
          const touches = [
            [200, 400],
            [200 + d, 400],
          ]
            .slice(0, n)
            .map(([x, y], identifier) => new Touch({ identifier, target: area, clientX: x, clientY: y }));
          area.dispatchEvent(
            new TouchEvent(kind, { touches, changedTouches: touches, bubbles: true, cancelable: true }),
          );
        },
        [distance, type, count],
      );
    const shown = await recordIndicator(page);
    await pinchAt(100, "touchstart");
    await pinchAt(101, "touchmove");
    expect(await page.evaluate(() => window.currentZoom)).toBe(1);
    await pinchAt(150, "touchmove");
    expect(await page.evaluate(() => window.currentZoom)).toBe(1.5);
    await expect(page.locator("#zoom-indicator")).not.toHaveClass(/visible/);
    await pinchAt(2000, "touchmove");
    expect(await page.evaluate(() => window.currentZoom)).toBe(10);
    await pinchAt(123, "touchmove");
    expect(await page.evaluate(() => window.currentZoom)).toBe(1.23);
    expect(await shown(), "no indicator while the fingers are down").toEqual([]);
    await pinchAt(123, "touchend", 1);
    await expect(page.locator("#zoom-indicator")).toHaveText("123%");
    expect(await shown()).toContain("123%");

    await page.click("#mobile-zoom-in");
    expect(await page.evaluate(() => window.currentZoom)).toBe(1.3);
    await page.click("#mobile-zoom-out");
    await page.click("#mobile-zoom-out");
    expect(await page.evaluate(() => window.currentZoom)).toBe(1.1);

    // In the narrow layout the window scrolls: a jump brings the page box to its top.
    await page.evaluate(() => window.__QUILLSPAN_TEST__.scrollToPage(2));
    const top = await page.evaluate(
      () => document.querySelector('#pdf-container .page[data-page-num="2"]').getBoundingClientRect().top,
    );
    expect(Math.abs(top)).toBeLessThan(2);
    expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.currentPageNum)).toBe(2);
    expect(pageProblems).toEqual([]);
  });
});
