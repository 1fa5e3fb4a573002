// The kind table and the tool registry. Every list the editor derives from
// the table is checked against the list written out by hand, so a kind
// dropped from (or misplaced in) a row shows up here.
import { describe, test } from "node:test";
import assert from "node:assert/strict";

import * as kinds from "../../../public/js/elements/kinds.js";
import { STEP_TYPES } from "../../../public/js/automation/step-types.js";
import { PUBLISHED_NAMES } from "../../../public/js/wiring/published.js";
import { registerElementTool, registeredToolPart, requireToolPart } from "../../../public/js/elements/node-builders.js";

const node = (...classes) => ({ classList: { contains: (name) => classes.includes(name) } });
const sorted = (list) => [...list].sort();

describe("lists derived from the kind table", () => {
  test("the element maps, and which hold one value per page", () => {
    assert.deepEqual(kinds.ELEMENT_MAP_NAMES, [
      "annotations",
      "inputBoxes",
      "signatures",
      "images",
      "blackBoxes",
      "highlights",
      "drawings",
      "tables",
      "shapes",
      "whitedOutSpans",
      "comments",
      "linkAnnotations",
      "cropSettings",
      "pageRotations",
      "ocrTextBlocks",
    ]);
    const single = kinds.ELEMENT_KINDS.filter((kind) => kind.perPage === "one").map((kind) => kind.map);
    assert.deepEqual(single, ["cropSettings", "pageRotations"]);
    assert.deepEqual(kinds.PAGE_LIST_MAP_NAMES, ["annotations", "inputBoxes", "signatures", "images", "blackBoxes"]);
  });

  test("publication on window, and what is published again after a restore", () => {
    assert.deepEqual(kinds.PUBLISHED_MAP_NAMES, [
      "annotations",
      "inputBoxes",
      "signatures",
      "images",
      "shapes",
      "highlights",
      "tables",
      "blackBoxes",
      "comments",
      "pageRotations",
      "whitedOutSpans",
      "whiteOutSpans",
      "ocrTextBlocks",
    ]);
    assert.deepEqual(kinds.AUTOMATION_MAP_NAMES, [
      "annotations",
      "inputBoxes",
      "signatures",
      "images",
      "blackBoxes",
      "highlights",
      "tables",
      "shapes",
      "comments",
    ]);
  });

  test("the window contract lists exactly the published maps, each name pointing at its map", () => {
    const prefix = "elements/element-maps.js:elementMaps.";
    const rows = PUBLISHED_NAMES.filter((row) => row.source?.startsWith(prefix));
    assert.deepEqual(sorted(rows.map((row) => row.name)), sorted(kinds.PUBLISHED_MAP_NAMES));
    for (const row of rows) {
      const map = row.source.slice(prefix.length);
      assert.equal(row.name === map || kinds.elementKind(map).alsoPublishedAs === row.name, true, row.name);
      assert.equal(row.kind, "value", row.name);
    }
  });

  test("the map of each automation step that places elements, and only of those", () => {
    assert.deepEqual(kinds.STEP_ELEMENT_MAPS, {
      "add-text": "annotations",
      "add-field": "inputBoxes",
      "add-signature": "signatures",
      "add-freehand": "signatures",
      "add-image": "images",
      "add-redact": "blackBoxes",
      "add-highlight": "highlights",
      "add-strikethrough": "highlights",
      "add-underline": "highlights",
      "add-table": "tables",
      "add-rectangle": "shapes",
      "add-circle": "shapes",
      "add-line": "shapes",
      "add-arrow": "shapes",
      "add-comment": "comments",
    });
    const placing = Object.keys(STEP_TYPES).filter((type) => STEP_TYPES[type].placesElements);
    assert.deepEqual(sorted(Object.keys(kinds.STEP_ELEMENT_MAPS)), sorted(placing));
  });

  test("a page deletion clears fourteen maps and keeps the recognised text", () => {
    assert.deepEqual(kinds.PAGE_DELETION_MAP_NAMES, [
      "annotations",
      "inputBoxes",
      "signatures",
      "images",
      "blackBoxes",
      "highlights",
      "tables",
      "shapes",
      "drawings",
      "comments",
      "linkAnnotations",
      "cropSettings",
      "whitedOutSpans",
      "pageRotations",
    ]);
  });

  test("undo snapshots, the rebuild order and the nodes a rebuild removes", () => {
    assert.deepEqual(kinds.SNAPSHOT_MAP_NAMES, [
      "annotations",
      "inputBoxes",
      "signatures",
      "images",
      "blackBoxes",
      "highlights",
      "drawings",
      "tables",
      "shapes",
      "whitedOutSpans",
    ]);
    assert.deepEqual(kinds.REBUILT_MAP_NAMES, [
      "annotations",
      "inputBoxes",
      "signatures",
      "images",
      "blackBoxes",
      "highlights",
      "drawings",
      "tables",
      "shapes",
    ]);
    // A selector: the order does not matter, every class must be there once.
    assert.deepEqual(
      sorted(kinds.REBUILT_NODE_CLASSES),
      sorted([
        "annotation-text",
        "box-preview",
        "signature-image",
        "freehand-image",
        "pdf-image",
        "black-box",
        "text-highlight",
        "text-strikethrough",
        "text-underline",
        "pdf-table",
        "draw-canvas",
        "drawing-element",
        "pdf-shape",
        "resize-handle",
        "table-resize-handle",
        "rotation-handle",
        "delete-button",
      ]),
    );
  });

  test("the kinds drawn on each output page, in drawing order, with the words of a refusal", () => {
    assert.deepEqual(kinds.DRAWN_PAGE_KINDS, [
      ["annotations", "text boxes"],
      ["inputBoxes", "form fields"],
      ["signatures", "signatures"],
      ["images", "images"],
      ["highlights", "text markup"],
      ["drawings", "drawings"],
      ["shapes", "shapes"],
      ["tables", "tables"],
    ]);
  });

  test("the rule from a node's class to its map, first match first", () => {
    assert.deepEqual(kinds.MAP_BY_NODE_CLASS, [
      ["annotation-text", "annotations"],
      ["box-preview", "inputBoxes"],
      ["signature-image", "signatures"],
      ["freehand-image", "signatures"],
      ["pdf-image", "images"],
      ["black-box", "blackBoxes"],
      ["pdf-table", "tables"],
      ["pdf-shape", "shapes"],
      ["comment-indicator", "comments"],
      ["variable-placeholder", "annotations"],
      ["drawing-element", "drawings"],
    ]);
    assert.deepEqual(kinds.ELEMENT_NODE_CLASSES, [
      "annotation-text",
      "box-preview",
      "signature-image",
      "freehand-image",
      "pdf-image",
      "black-box",
      "pdf-table",
      "pdf-shape",
      "variable-placeholder",
      "drawing-element",
    ]);
    // Markup is outside the rule and goes through its own delete path.
    assert.deepEqual(kinds.OWN_DELETE_MAP_BY_CLASS, [
      ["text-highlight", "highlights"],
      ["text-strikethrough", "highlights"],
      ["text-underline", "highlights"],
    ]);
    assert.equal(kinds.firstClassMatch(kinds.MAP_BY_NODE_CLASS, node("pdf-table", "variable-placeholder")), "tables");
    assert.equal(kinds.firstClassMatch(kinds.MAP_BY_NODE_CLASS, node("text-highlight")), null);
    assert.equal(kinds.firstClassMatch(kinds.MAP_BY_NODE_CLASS, {}), null);
  });

  test("what can be copied, into which map, and which pasted nodes are selected", () => {
    assert.deepEqual(Object.fromEntries(kinds.CLIPBOARD_TYPE_BY_CLASS), {
      "annotation-text": "annotation",
      "signature-image": "signature",
      "freehand-image": "signature",
      "pdf-image": "image",
      "black-box": "blackBox",
      "box-preview": "inputBox",
      "pdf-table": "table",
      "pdf-shape": "shape",
    });
    assert.deepEqual(kinds.MAP_BY_CLIPBOARD_TYPE, {
      annotation: "annotations",
      signature: "signatures",
      image: "images",
      blackBox: "blackBoxes",
      inputBox: "inputBoxes",
      table: "tables",
      shape: "shapes",
    });
    assert.deepEqual(
      sorted(kinds.SELECTED_AFTER_PASTE),
      sorted(["annotation", "signature", "image", "blackBox", "inputBox", "table"]),
    );
  });

  test("the nodes a press clears the page-text selection for, and those whose record keeps their angle", () => {
    assert.deepEqual(
      sorted(kinds.COPYABLE_NODE_CLASSES),
      sorted([
        "annotation-text",
        "box-preview",
        "signature-image",
        "freehand-image",
        "pdf-image",
        "black-box",
        "pdf-table",
        "pdf-shape",
      ]),
    );
    assert.deepEqual(
      sorted(kinds.ROTATION_STORED_CLASSES),
      sorted(["annotation-text", "box-preview", "signature-image", "freehand-image", "pdf-image", "black-box"]),
    );
  });

  test("record defaults and the unit of base px", () => {
    assert.deepEqual(
      { ...kinds.TEXT_BOX_DEFAULTS },
      {
        width: 200,
        height: 24,
        fontSize: 16,
        color: "#000000",
        fontFamily: "helvetica",
        fontWeight: "normal",
        fontStyle: "normal",
        textDecoration: "none",
      },
    );
    assert.equal(kinds.elementKind("images").defaults.width, 200);
    assert.deepEqual({ ...kinds.TEXT_BOX_MINIMUM }, { width: 50, lines: 1.5 });
    assert.equal(kinds.BASE_PX_PER_POINT * 72, 96);
    assert.throws(() => kinds.elementKind("stamps"), /Unknown element kind "stamps"/);
  });
});

describe("the tool registry", () => {
  test("parts registered in one call or several are kept together; a part asked for that is missing throws", () => {
    const build = () => null;
    const place = () => {};
    registerElementTool("drawings", { buildNode: build });
    registerElementTool("drawings", { placeHandles: place });
    assert.equal(registeredToolPart("drawings", "buildNode"), build);
    assert.equal(requireToolPart("drawings", "placeHandles"), place);
    assert.equal(registeredToolPart("drawings", "deleteNode"), undefined);
    assert.throws(() => requireToolPart("drawings", "deleteNode"), /No delete path is registered for "drawings"\./);
    assert.throws(() => requireToolPart("comments", "buildNode"), /No node builder is registered for "comments"\./);
  });

  test("an unknown kind, an unknown part or a part that is not a function is refused", () => {
    assert.throws(() => registerElementTool("stamps", { buildNode: () => null }), /Unknown element kind "stamps"/);
    // A refused call registers none of its parts.
    const build = () => null;
    assert.throws(
      () => registerElementTool("shapes", { buildNode: build, render: build }),
      /"render" is not a part of an element tool/,
    );
    assert.throws(
      () => registerElementTool("shapes", { buildNode: build, drawOnPage: "draw" }),
      /The export drawer for "shapes" is not a function/,
    );
    assert.equal(registeredToolPart("shapes", "buildNode"), undefined);
  });
});
