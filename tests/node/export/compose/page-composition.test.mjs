// What the page composition refuses before it draws: a kind without an
// export drawer, named in the refusal, and a page that carries elements
// (or the watermark) but has no shown page to place them from; pages with
// nothing to draw are left alone.
import { describe, test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { elementMaps, clearElementMaps } from "../../../../public/js/elements/element-maps.js";
import { composeOutputPage, undrawnKindsOnPage } from "../../../../public/js/export/page-composition.js";
import { registeredToolPart } from "../../../../public/js/elements/node-builders.js";
import { ExportRefusal } from "../../../../public/js/export/engine-seams.js";
import { watermarkSettings } from "../../../../public/js/state/page-settings.js";

const job = (originalPage, extra = {}) => ({ outputPage: 1, originalPage, pageBox: null, ...extra });

// The watermark is the page's one settings object: set for a call, then put back.
async function withWatermark(settings, run) {
  const saved = { ...watermarkSettings };
  Object.assign(watermarkSettings, settings);
  try {
    return await run();
  } finally {
    Object.assign(watermarkSettings, saved);
  }
}
const refusal = (message) => (error) => error instanceof ExportRefusal && error.message === message;
const NO_PAGE = (page) => `Page ${page} cannot be exported: its elements have no page in the editor to be placed from.`;

afterEach(() => clearElementMaps());

describe("each output page", () => {
  test("every kind of page element has an export drawer", () => {
    for (const name of [
      "annotations",
      "inputBoxes",
      "signatures",
      "images",
      "highlights",
      "drawings",
      "shapes",
      "tables",
    ]) {
      assert.equal(typeof registeredToolPart(name, "drawOnPage"), "function", name);
      elementMaps[name].set(3, [{ id: name }]);
    }
    assert.deepEqual(undrawnKindsOnPage(3), []);
  });

  test("a kind with records and no export drawer is named, in drawing order; one without records is not", () => {
    elementMaps.comments.set(3, [{ id: "c" }]);
    elementMaps.blackBoxes.set(3, [{ id: "b" }]);
    const kinds = [
      ["comments", "comments"],
      ["linkAnnotations", "links"],
      ["blackBoxes", "redaction boxes"],
      ["shapes", "shapes"],
    ];
    elementMaps.shapes.set(3, [{ id: "s" }]);
    assert.deepEqual(undrawnKindsOnPage(3, kinds), ["comments", "redaction boxes"]);
  });

  test("a page with empty lists only, and no watermark, needs no page box", async () => {
    for (const name of ["annotations", "inputBoxes", "signatures", "images", "blackBoxes"])
      elementMaps[name].set(2, []);
    await composeOutputPage(job(2));
    await withWatermark({ enabled: true, text: "" }, () => composeOutputPage(job(2)));
  });

  test("redaction boxes are not drawn here", async () => {
    elementMaps.blackBoxes.set(2, [{ id: "b", x: 1, y: 1, width: 10, height: 10 }]);
    await composeOutputPage(job(2));
  });

  test("elements or a watermark without a shown page stop the export", async () => {
    elementMaps.images.set(3, [{ id: "i" }]);
    await assert.rejects(composeOutputPage(job(3, { outputPage: 5 })), refusal(NO_PAGE(5)));
    await withWatermark({ enabled: true, text: "DRAFT" }, () =>
      assert.rejects(composeOutputPage(job(1)), refusal(NO_PAGE(1))),
    );
  });
});
