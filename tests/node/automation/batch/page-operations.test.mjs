// The page operations of a run on pdf-lib documents: page sizes and places
// of added pages, merged files and pictures, deletion, crop boxes given as
// seen on turned pages, reordering, and turning built pages by original
// page number. Results are read back from the saved files.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { PDFLib, decompressedBytes, writeScratch } from "../../export/support.mjs";

const { applyAddPages, applyCropPages, applyDeletePages, applyMergePdfsStep, applyReorderPages, applyRotateSteps } =
  await import("../../../../public/js/automation/batch/page-operations.js");

const PNG = readFileSync(new URL("../../../fixtures/documents/green-200x100.png", import.meta.url));

async function documentOf(sizes) {
  const doc = await PDFLib.PDFDocument.create();
  for (const size of sizes) doc.addPage(size);
  return doc;
}

const sizes = (doc) =>
  doc.getPages().map((page) => {
    const { width, height } = page.getSize();
    return [Math.round(width * 100) / 100, Math.round(height * 100) / 100];
  });

describe("added pages", () => {
  const cases = [
    [
      "one page of the first page's size at the end",
      {},
      [
        [300, 400],
        [500, 500],
        [300, 400],
      ],
    ],
    [
      "two A4 pages at the start",
      { count: 2, position: "start", pageSize: "a4" },
      [
        [595.28, 841.89],
        [595.28, 841.89],
        [300, 400],
        [500, 500],
      ],
    ],
    [
      "legal after page 1",
      { position: "after", afterPage: 1, pageSize: "legal" },
      [
        [300, 400],
        [612, 1008],
        [500, 500],
      ],
    ],
    [
      "after a page beyond the end goes last, an unknown size is letter",
      { position: "after", afterPage: 9, pageSize: "b5" },
      [
        [300, 400],
        [500, 500],
        [612, 792],
      ],
    ],
  ];
  for (const [label, config, expected] of cases) {
    test(label, async () => {
      const doc = await documentOf([
        [300, 400],
        [500, 500],
      ]);
      applyAddPages(doc, config);
      assert.deepEqual(sizes(doc), expected);
    });
  }
});

test("merged files: a PDF's pages and a picture fitted to the first page, centred, at the step's place", async () => {
  const extra = await documentOf([
    [100, 100],
    [120, 120],
  ]);
  const files = [
    { name: "extra.pdf", type: "application/pdf", kind: "pdf", data: new Blob([await extra.save()]) },
    { name: "green.png", type: "image/png", data: new Uint8Array(PNG) },
    { name: "notes.txt", type: "text/plain", data: new Uint8Array([1, 2]) },
  ];
  const doc = await documentOf([
    [400, 400],
    [600, 300],
  ]);
  await applyMergePdfsStep(doc, { position: "after", afterPage: 1, imageFit: "fit-first", files }, PDFLib);
  assert.deepEqual(sizes(doc), [
    [400, 400],
    [100, 100],
    [120, 120],
    [400, 400],
    [600, 300],
  ]);
  // 200 x 100 scaled by 2 to the 400-wide first page, centred vertically: at (0, 100), 400 x 200.
  const path = writeScratch(Buffer.from(await doc.save()), "merged-picture.pdf");
  assert.match(decompressedBytes(path), /1 0 0 1 0 100 cm\s+(?:1 0 0 1 0 0 cm\s+)?400 0 0 200 0 0 cm/);
  const native = await documentOf([[400, 400]]);
  await applyMergePdfsStep(native, { imageFit: "native", files: [files[1]] }, PDFLib);
  assert.deepEqual(sizes(native), [
    [400, 400],
    [200, 100],
  ]);
});

test("deleting, reordering with duplicates, and a reorder that names no page", async () => {
  const doc = await documentOf([
    [100, 100],
    [200, 200],
    [300, 300],
    [400, 400],
  ]);
  assert.equal(applyDeletePages(doc, { pages: "4, 2" }), 2);
  assert.deepEqual(sizes(doc), [
    [100, 100],
    [300, 300],
  ]);
  const reordered = await applyReorderPages(doc, { newOrder: "2, 1, 2, 9, x" }, PDFLib);
  assert.deepEqual(sizes(reordered), [
    [300, 300],
    [100, 100],
    [300, 300],
  ]);
  assert.equal(await applyReorderPages(doc, { newOrder: "7" }, PDFLib), doc);
});

test("crop margins are taken as seen on the turned page", async () => {
  const doc = await documentOf([
    [600, 800],
    [600, 800],
  ]);
  doc.getPage(1).setRotation(PDFLib.degrees(90));
  applyCropPages(doc, { left: 10, right: 20, top: 30, bottom: 40, pages: "all" });
  const box = (index) => {
    const { x, y, width, height } = doc.getPage(index).getCropBox();
    return [x, y, width, height];
  };
  assert.deepEqual(box(0), [10, 40, 570, 730]);
  // Turned a quarter: the visible left edge is the page's bottom edge.
  const [, , width, height] = box(1);
  assert.deepEqual([width, height], [600 - 30 - 40, 800 - 10 - 20]);
});

test("rotate steps turn built pages by their original number and leave added pages alone", async () => {
  const doc = await documentOf([
    [100, 100],
    [100, 100],
    [100, 100],
    [100, 100],
  ]);
  doc.getPage(0).setRotation(PDFLib.degrees(270));
  // Built order: originals 3, 1, an added page, 2.
  applyRotateSteps(
    doc,
    [{ config: { degrees: 180, pages: "1, 3" } }, { config: { pages: "1-3" } }],
    [3, 1, null, 2],
    3,
    PDFLib,
  );
  assert.deepEqual(
    doc.getPages().map((page) => page.getRotation().angle),
    [180, 270, 0, 90],
  );
});
