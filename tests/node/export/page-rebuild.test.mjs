// The rebuild of the pages in output order, checked on the saved file by
// qpdf, pdfinfo, pdftotext and mutool: order, deleted pages gone from the
// bytes (with their form fields), inherited page attributes kept, inserted
// blank pages, and the page order read from the thumbnails.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { MARKERS, SECOND_PAGE_FIELD, INHERITED_TEXT } from "../../fixtures/export/make-export-fixtures.mjs";
import { rebuildPagesInOrder } from "../../../public/js/export/page-rebuild.js";
import { saveWithoutUnreachableObjects } from "../../../public/js/export/prune.js";
import { outputPageOrder } from "../../../public/js/export/page-order.js";
import {
  PDFLib,
  containsText,
  decompressedBytes,
  exportFixture,
  pageTexts,
  pdfinfoPages,
  qpdfCheck,
  qpdfFieldValues,
  writeScratch,
} from "./support.mjs";

const noBlank = () => null;

async function rebuilt(fixture, order, { prune = true, blankPageSize = noBlank } = {}) {
  const pdfDoc = await PDFLib.PDFDocument.load(exportFixture(fixture));
  rebuildPagesInOrder(pdfDoc, order, { blankPageSize, PDFLib });
  const bytes = prune
    ? await saveWithoutUnreachableObjects(pdfDoc, { updateFieldAppearances: true, PDFLib })
    : await pdfDoc.save({ useObjectStreams: false });
  return writeScratch(bytes);
}

describe("pages in output order", () => {
  test("reordered and reduced pages keep their own sizes and rotations", async () => {
    const source = pdfinfoPages(writeScratch(exportFixture("markers-3-pages.pdf")));
    const path = await rebuilt("markers-3-pages.pdf", [3, 1]);
    assert.equal(qpdfCheck(path).status, 0);
    assert.deepEqual(pdfinfoPages(path), [source[2], source[0]]);
    assert.deepEqual(pageTexts(path, 2), [MARKERS[2], MARKERS[0]]);
  });

  test("a deleted page and its form field are gone from the bytes, even with unreferenced objects kept", async () => {
    const sourceBytes = decompressedBytes(writeScratch(exportFixture("markers-3-pages.pdf")));
    assert.ok(
      containsText(sourceBytes, MARKERS[1]) && containsText(sourceBytes, SECOND_PAGE_FIELD.value),
      "the fixture carries both",
    );
    const path = await rebuilt("markers-3-pages.pdf", [1, 3]);
    assert.equal(qpdfCheck(path).status, 0);
    const bytes = decompressedBytes(path);
    assert.equal(containsText(bytes, MARKERS[1]), false);
    assert.equal(containsText(bytes, SECOND_PAGE_FIELD.value), false);
    assert.equal(SECOND_PAGE_FIELD.name in qpdfFieldValues(path), false);
    assert.ok(containsText(bytes, MARKERS[0]) && containsText(bytes, MARKERS[2]));
  });

  test("without pruning, pdf-lib would keep the deleted page's content", async () => {
    const bytes = decompressedBytes(await rebuilt("markers-3-pages.pdf", [1, 3], { prune: false }));
    assert.equal(containsText(bytes, MARKERS[1]), true);
  });

  test("pages that inherit MediaBox, CropBox, Rotate and Resources export unchanged, also when moved", async () => {
    const sourcePath = writeScratch(exportFixture("inherited-pages.pdf"));
    const source = pdfinfoPages(sourcePath);
    for (const order of [[1, 2, 3], [3, 1, 2], [2]]) {
      const path = await rebuilt("inherited-pages.pdf", order);
      assert.equal(qpdfCheck(path).status, 0, `order ${order}`);
      assert.deepEqual(
        pdfinfoPages(path),
        order.map((original) => source[original - 1]),
        `order ${order}`,
      );
      assert.deepEqual(
        pageTexts(path, order.length),
        order.map((original) => INHERITED_TEXT[original - 1]),
      );
    }
  });

  test("an inserted page becomes an empty page of the size the editor shows", async () => {
    const path = await rebuilt("markers-3-pages.pdf", [1, 4, 2], {
      blankPageSize: () => ({ width: 300, height: 400 }),
    });
    assert.deepEqual(
      pdfinfoPages(path).map((page) => page.size),
      ["612 x 792", "300 x 400", "595.28 x 841.89"],
    );
    assert.deepEqual(pageTexts(path, 3), [MARKERS[0], "", `${MARKERS[1]}\n\n${SECOND_PAGE_FIELD.value}`]);
    await assert.rejects(rebuilt("markers-3-pages.pdf", [4]), /size of inserted page 4 is unknown/);
  });
});

describe("the page order from the thumbnails", () => {
  const item = (originalPage) => ({ dataset: { originalPage } });

  test("original page numbers in view order", () => {
    assert.deepEqual(outputPageOrder([item("3"), item("1"), item("6")]), [3, 1, 6]);
  });

  test("an order that would drop or duplicate a page is refused", () => {
    assert.throws(() => outputPageOrder([item("2"), item("2")]), /Original page 2 is listed twice/);
    assert.throws(() => outputPageOrder([item("1"), item("")]), /Thumbnail 2 has no original page number/);
    assert.throws(() => outputPageOrder([item("0")]), /Thumbnail 1/);
  });
});

describe("page rotation angles", async () => {
  const { normalizeRotation, totalRotation } = await import("../../../public/js/render/rotation.js");

  test("read as the viewer reads /Rotate, then added to the user's turn", () => {
    const cases = [
      [-90, 270],
      [-450, 270],
      [360, 0],
      [450, 90],
      [45, 0],
      ["90", 90],
      [undefined, 0],
      [Number.NaN, 0],
    ];
    for (const [value, expected] of cases) assert.equal(normalizeRotation(value), expected, String(value));
    assert.equal(totalRotation(-90, 180), 90);
    assert.equal(totalRotation(270, 270), 180);
    assert.equal(totalRotation(90, undefined), 90);
  });
});
