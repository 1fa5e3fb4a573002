// Rebuilding a page's element nodes through the registered builders: the
// kinds are built in rebuild order, and records of a kind that has no
// builder are an error once the other nodes are built, never skipped.
import { test } from "node:test";
import assert from "node:assert/strict";

import { elementMaps } from "../../../public/js/elements/element-maps.js";
import { registerElementNodeBuilder } from "../../../public/js/elements/node-builders.js";
import { buildPageElementNodes } from "../../../public/js/history/rerender.js";
import { setCurrentZoom } from "../../../public/js/state/view-state.js";

setCurrentZoom(2);

test("built in rebuild order at the zoom in force; records without a builder throw after the others are built", () => {
  const built = [];
  const builder = (name) => (record, context) => {
    built.push([name, record.id, context.originalPage, context.zoom]);
    return null;
  };
  registerElementNodeBuilder("shapes", builder("shapes"));
  registerElementNodeBuilder("annotations", builder("annotations"));
  elementMaps.shapes.set(3, [{ id: "s" }]);
  elementMaps.annotations.set(3, [{ id: "a" }, { id: "b" }]);
  elementMaps.tables.set(3, []);
  const pageBox = {};
  buildPageElementNodes(pageBox, 3);
  assert.deepEqual(built, [
    ["annotations", "a", 3, 2],
    ["annotations", "b", 3, 2],
    ["shapes", "s", 3, 2],
  ]);

  built.length = 0;
  elementMaps.drawings.set(3, [{ id: "d" }]);
  elementMaps.images.set(3, [{ id: "i" }]);
  assert.throws(
    () => buildPageElementNodes(pageBox, 3),
    /^Error: No node builder is registered for the records of "images", "drawings"\.$/,
  );
  assert.deepEqual(
    built.map(([, id]) => id),
    ["a", "b", "s"],
  );
});
