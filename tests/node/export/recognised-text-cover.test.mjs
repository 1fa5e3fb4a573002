// Which recognised lines page composition leaves out: those whose bounds
// meet a redaction box (turned about its centre) or a queued personal-data
// mask of their page, compared as fractions of the shown page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { elementMaps } from "../../../public/js/elements/element-maps.js";
import { ExportRefusal } from "../../../public/js/export/engine-seams.js";
import {
  blocksClearOfAreas,
  coveredAreasOfPage,
  maskArea,
  redactionBoxArea,
} from "../../../public/js/export/recognised-text-cover.js";

const BASE = { width: 600, height: 800 };
const round = (values) => values.map((value) => Math.round(value * 1e6) / 1e6);

test("box and mask areas are fractions of the page's base size; a turned box takes its turned bounds", () => {
  assert.deepEqual(round(redactionBoxArea({ x: 60, y: 80, width: 120, height: 40 }, BASE)), [0.1, 0.1, 0.3, 0.15]);
  // Turned 90 degrees about its centre (120, 100): 40 wide and 120 high.
  assert.deepEqual(
    round(redactionBoxArea({ x: 60, y: 80, width: 120, height: 40, rotation: 90 }, BASE)),
    [0.166667, 0.05, 0.233333, 0.2],
  );
  // A mask measured at zoom 2: its pixels are twice the base.
  assert.deepEqual(round(maskArea({ rect: [120, 160, 240, 200], zoom: 2 }, BASE)), [0.1, 0.1, 0.2, 0.125]);
});

test("a recognised line is left out when its bounds meet a cover with area; touching or clear lines stay", () => {
  const cover = [0.1, 0.1, 0.3, 0.15];
  const blocks = [
    { text: "inside", bounds: [0.12, 0.11, 0.1, 0.02] },
    { text: "overlapping the edge", bounds: [0.25, 0.14, 0.3, 0.03] },
    { text: "object bounds", bounds: { x: 0.2, y: 0.12, width: 0.5, height: 0.01 } },
    { text: "touching", bounds: [0.3, 0.1, 0.2, 0.05] },
    { text: "below", bounds: [0.1, 0.5, 0.2, 0.03] },
  ];
  assert.deepEqual(
    blocksClearOfAreas(blocks, [cover]).map((block) => block.text),
    ["touching", "below"],
  );
  assert.deepEqual(blocksClearOfAreas(blocks, []).length, 5);
});

test("a page's covers are its redaction boxes and its queued masks; unmeasurable covers stop the export", () => {
  const canvas = { dataset: { baseWidth: "600", baseHeight: "800" }, style: {} };
  const box = { querySelector: (selector) => (selector === "canvas" ? canvas : null) };
  const document = { querySelector: (selector) => (selector.includes('data-original-page="4"') ? box : null) };
  const masks = new Map([[4, [{ rect: [0, 0, 60, 80], zoom: 1 }, { rect: "broken" }]]]);
  elementMaps.blackBoxes.set(4, [{ id: "b1", x: 300, y: 400, width: 60, height: 80 }]);
  try {
    assert.deepEqual(coveredAreasOfPage(4, { document, masks }).map(round), [
      [0.5, 0.5, 0.6, 0.6],
      [0, 0, 0.1, 0.1],
    ]);
    assert.deepEqual(coveredAreasOfPage(5, { document, masks }), []);
    assert.throws(() => coveredAreasOfPage(4, { document: { querySelector: () => null }, masks }), ExportRefusal);
  } finally {
    elementMaps.blackBoxes.delete(4);
  }
});
