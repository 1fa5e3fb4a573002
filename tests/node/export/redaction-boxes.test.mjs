// Redaction boxes to PDF rectangles, against the rendering library's own
// viewports (pdf.js in Node), and the pages the request covers.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { boxToRedactionRect, collectRedactionPages } from "../../../public/js/export/redaction-boxes.js";
import { DOCUMENT_FIXTURES, PDFLib } from "./support.mjs";

const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");
const CSS_PER_POINT = 96 / 72;

async function openPdf(bytes) {
  return pdfjs.getDocument({ data: new Uint8Array(bytes), verbosity: 0 }).promise;
}

async function letterDocument(pageCount) {
  const doc = await PDFLib.PDFDocument.create();
  for (let n = 0; n < pageCount; n++) doc.addPage([612, 792]);
  return openPdf(await doc.save());
}

// The page boxes the redaction step looks up, by original and visible number.
function fakePageArea(boxes) {
  const byAttribute = (name, value) => boxes.find((box) => box.dataset[name] === String(value)) ?? null;
  return {
    querySelector(selector) {
      const match = /data-(original-page|page-num)="(\d+)"/.exec(selector);
      return match ? byAttribute(match[1] === "original-page" ? "originalPage" : "pageNum", match[2]) : null;
    },
  };
}

function pageBox({ original, visible = original, width, height, blank = false }) {
  const canvas = { dataset: { baseWidth: String(width), baseHeight: String(height) }, style: {} };
  return {
    dataset: { originalPage: String(original), pageNum: String(visible), ...(blank ? { isBlank: "true" } : {}) },
    querySelector: (selector) => (selector === "canvas" ? canvas : null),
  };
}

const rounded = (rect) =>
  Object.fromEntries(Object.entries(rect).map(([key, value]) => [key, Math.round(value * 1000) / 1000 + 0]));

describe("a box in PDF user space", () => {
  test("an unturned box on an unturned Letter page", async () => {
    const pdf = await letterDocument(1);
    const pages = await collectRedactionPages({
      blackBoxes: new Map([[1, [{ x: 100, y: 100, width: 200, height: 50 }]]]),
      pageRotations: new Map(),
      currentPdf: pdf,
      document: fakePageArea([pageBox({ original: 1, width: 816, height: 1056 })]),
    });
    assert.deepEqual(
      pages.map((page) => ({ ...page, rects: page.rects.map(rounded) })),
      [
        {
          pageNum: 1,
          pageHeight: 792,
          rects: [{ startX: 75, startY: 75, w: 150, h: 37.5, pageRotation: 0, boxRotation: 0 }],
        },
      ],
    );
  });

  test("a turned box is redacted by the bounds of its turned corners", async () => {
    const pdf = await letterDocument(1);
    const viewport = (await pdf.getPage(1)).getViewport({ scale: 1 });
    const geometry = { viewport, kx: 0.75, ky: 0.75, pageHeight: 792, pageRotation: 0 };
    const box = { x: 100, y: 100, width: 200, height: 50 };
    const flat = boxToRedactionRect(box, geometry);
    const quarter = boxToRedactionRect({ ...box, rotation: 90 }, geometry);
    assert.deepEqual(rounded({ w: quarter.w, h: quarter.h }), { w: 37.5, h: 150 });
    assert.deepEqual(
      rounded({ x: quarter.startX + quarter.w / 2, y: quarter.startY + quarter.h / 2 }),
      rounded({ x: flat.startX + flat.w / 2, y: flat.startY + flat.h / 2 }),
      "turned about its centre",
    );
    const tilted = boxToRedactionRect({ ...box, rotation: 30 }, geometry);
    assert.ok(tilted.w * tilted.h > flat.w * flat.h, "larger than the box");
    assert.ok(tilted.startY < flat.startY && tilted.startY + tilted.h > flat.startY + flat.h);
    assert.equal(tilted.boxRotation, 30);
  });

  test("a page shown turned by its own /Rotate and the user's turn", async () => {
    const bytes = readFileSync(join(DOCUMENT_FIXTURES, "rotated-page.pdf"));
    const pdf = await openPdf(bytes);
    // Own rotation 90 plus the user's 270: shown upright, portrait (816 x 1056 base px).
    const upright = await collectRedactionPages({
      blackBoxes: new Map([[1, [{ x: 0, y: 0, width: 96, height: 48 }]]]),
      pageRotations: new Map([[1, 270]]),
      currentPdf: pdf,
      document: fakePageArea([pageBox({ original: 1, width: 816, height: 1056 })]),
    });
    assert.deepEqual(rounded(upright[0].rects[0]), {
      startX: 0,
      startY: 0,
      w: 72,
      h: 36,
      pageRotation: 0,
      boxRotation: 0,
    });
    // Own rotation only: landscape; the top-left corner shown is the media box's bottom-left.
    const landscape = await collectRedactionPages({
      blackBoxes: new Map([[1, [{ x: 0, y: 0, width: 96, height: 48 }]]]),
      pageRotations: new Map(),
      currentPdf: pdf,
      document: fakePageArea([pageBox({ original: 1, width: 1056, height: 816 })]),
    });
    assert.deepEqual(rounded(landscape[0].rects[0]), {
      startX: 0,
      startY: 720,
      w: 36,
      h: 72,
      pageRotation: 90,
      boxRotation: 0,
    });
  });
});

describe("the pages of the request", () => {
  const box = { x: 10, y: 10, width: 40, height: 40 };

  test("a page found by its original number after a reorder; blank and unknown pages are skipped", async () => {
    const pdf = await letterDocument(2);
    const size = { width: 612 * CSS_PER_POINT, height: 792 * CSS_PER_POINT };
    const pages = await collectRedactionPages({
      blackBoxes: new Map([
        [2, [box]],
        [1, []],
        [3, [box]],
        [5, [box]],
      ]),
      pageRotations: new Map(),
      currentPdf: pdf,
      document: fakePageArea([
        pageBox({ original: 2, visible: 1, ...size }),
        pageBox({ original: 1, visible: 2, ...size }),
        pageBox({ original: 3, visible: 3, ...size, blank: true }),
        pageBox({ original: 5, visible: 4, ...size }),
      ]),
    });
    assert.deepEqual(
      pages.map((page) => page.pageNum),
      [2],
    );
  });

  test("a page with boxes and no page box stops the export", async () => {
    const pdf = await letterDocument(2);
    await assert.rejects(
      collectRedactionPages({
        blackBoxes: new Map([[2, [box]]]),
        pageRotations: new Map(),
        currentPdf: pdf,
        document: fakePageArea([]),
      }),
      { message: "Redaction failed: page 2 is not loaded. Please try again." },
    );
  });
});
