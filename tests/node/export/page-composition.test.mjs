// The page composition of this version draws nothing, so every record it
// would draw stops the export with a clear refusal instead of being lost;
// records of pages left out of the output are not in the way.
import { describe, test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { elementMaps, clearElementMaps } from "../../../public/js/elements/element-maps.js";
import { addDocumentLevelContent, composeOutputPage } from "../../../public/js/export/page-composition.js";
import { ExportRefusal } from "../../../public/js/export/engine-seams.js";

const pageBox = {};
const job = (originalPage, extra = {}) => ({ outputPage: 1, originalPage, pageBox, root: {}, ...extra });
const refusal = (message) => (error) => error instanceof ExportRefusal && error.message === message;

afterEach(() => clearElementMaps());

describe("each output page", () => {
  test("a page with empty lists only composes without complaint", () => {
    for (const name of ["annotations", "inputBoxes", "signatures", "images", "blackBoxes"]) elementMaps[name].set(2, []);
    composeOutputPage(job(2));
    composeOutputPage(job(2, { pageBox: null }));
  });

  test("records that cannot be drawn yet are named, in drawing order, with the output position", () => {
    elementMaps.tables.set(4, [{ id: "t" }]);
    elementMaps.annotations.set(4, [{ id: "a" }]);
    elementMaps.blackBoxes.set(4, [{ id: "b" }]);
    assert.throws(() => composeOutputPage(job(4, { outputPage: 2 })),
      refusal("Page 2 cannot be exported: text boxes, tables cannot be drawn into the PDF yet."));
  });

  test("elements without a page box to place them from", () => {
    elementMaps.images.set(3, [{ id: "i" }]);
    assert.throws(() => composeOutputPage(job(3, { outputPage: 5, pageBox: null })),
      refusal("Page 5 cannot be exported: its elements have no page in the editor to be placed from."));
  });

  test("a watermark with text", () => {
    composeOutputPage(job(1, { root: { watermarkSettings: { enabled: true, text: "" } } }));
    assert.throws(() => composeOutputPage(job(1, { root: { watermarkSettings: { enabled: true, text: "DRAFT" } } })),
      refusal("Page 1 cannot be exported: the watermark cannot be drawn into the PDF yet."));
  });
});

describe("document-level content", () => {
  test("links, comments, recognised text and crops of output pages; deleted pages are skipped", () => {
    elementMaps.comments.set(9, [{ id: "c" }]);
    elementMaps.cropSettings.set(1, { top: 0, right: 0, bottom: 0, left: 0 });
    addDocumentLevelContent({ order: [1, 2], root: {} });
    elementMaps.linkAnnotations.set(2, [{ url: "https://example.com" }]);
    elementMaps.cropSettings.set(2, { top: 5, right: 0, bottom: 0, left: 0 });
    assert.throws(() => addDocumentLevelContent({ order: [1, 2], root: {} }),
      refusal("Page 2 cannot be exported: links, crop margins cannot be drawn into the PDF yet."));
  });

  test("page numbers", () => {
    addDocumentLevelContent({ order: [1], root: { pageNumberSettings: { enabled: false } } });
    assert.throws(() => addDocumentLevelContent({ order: [1], root: { pageNumberSettings: { enabled: true } } }),
      refusal("Page numbers cannot be drawn into the PDF yet."));
  });
});
