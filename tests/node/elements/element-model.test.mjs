// The element model without a page: maps keyed by original page number,
// identifiers, deep copies, the node-to-map rule, automation ownership,
// record defaults and the publication on a fake window.
import { describe, test } from "node:test";
import assert from "node:assert/strict";

const MODEL = "../../../public/js/elements/";
const maps = await import(`${MODEL}element-maps.js`);
const kind = await import(`${MODEL}element-kind.js`);
const records = await import(`${MODEL}records.js`);
const publish = await import(`${MODEL}publish.js`);
const editorState = await import(`${MODEL}editor-state.js`);
const bytes = await import(`${MODEL}pdf-bytes.js`);
const { keepPublishedValuesOn, publishOnto } = await import("../support/window-publication.mjs");
// The maps a restore replaces are shown again on this stand-in window.
const shownWindow = {};
keepPublishedValuesOn(shownWindow);

// A stand-in for an element node: classes, data attributes and its page box.
function fakeNode(classes, data = {}, pageBoxData = null) {
  const list = new Set(classes);
  return {
    nodeType: 1,
    nodeName: "DIV",
    classList: { contains: (name) => list.has(name) },
    dataset: data,
    closest: (selector) => (selector === ".page" && pageBoxData ? { dataset: pageBoxData } : null),
  };
}

describe("identifiers", () => {
  test("the counter starts at 0, is used before it grows, and survives a reset of the maps", async () => {
    const ids = await import(`${MODEL}ids.js?fresh-counter`);
    assert.deepEqual([ids.generateId(), ids.generateId()], ["element_0", "element_1"]);
    maps.clearElementMaps();
    assert.equal(ids.generateId(), "element_2");
  });

  test("records made for two documents in one page life never share an id", () => {
    const first = records.createAnnotationRecord({ x: 1, y: 2 });
    maps.clearElementMaps();
    const second = records.createAnnotationRecord({ x: 1, y: 2 });
    assert.notEqual(first.id, second.id);
  });
});

describe("maps keyed by original page number", () => {
  test("a lookup by the page number's text finds nothing", () => {
    maps.elementMaps.annotations.set(2, [{ id: "a" }]);
    assert.equal(maps.recordsOnPage("annotations", 2).length, 1);
    assert.deepEqual(maps.recordsOnPage("annotations", "2"), []);
    maps.clearElementMaps();
  });

  test("page boxes get lists without losing records already there", () => {
    maps.elementMaps.images.set(3, [{ id: "kept" }]);
    maps.ensurePageEntries(3);
    assert.deepEqual(maps.elementMaps.images.get(3), [{ id: "kept" }]);
    const withLists = Object.keys(maps.elementMaps).filter((name) => maps.elementMaps[name].has(3));
    assert.deepEqual(withLists, ["annotations", "inputBoxes", "signatures", "images", "blackBoxes"]);
    for (const name of withLists) assert.ok(Array.isArray(maps.elementMaps[name].get(3)), name);
    maps.clearElementMaps();
  });

  test("a page deletion clears its fourteen maps and keeps the OCR blocks", () => {
    const all = [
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
    ];
    assert.deepEqual(Object.keys(maps.elementMaps), all);
    for (const name of all) maps.elementMaps[name].set(4, name === "pageRotations" ? 90 : [{}]);
    maps.removePageEntries(4);
    const left = all.filter((name) => maps.elementMaps[name].has(4));
    assert.deepEqual(left, ["ocrTextBlocks"]);
    maps.clearElementMaps();
  });

  test("what counts as an entry", () => {
    const cases = [
      [[], false],
      [[[1, []]], false],
      [[[1, null]], false],
      [[[1, undefined]], false],
      [
        [
          [1, []],
          [2, [{}]],
        ],
        true,
      ],
      [[[1, 90]], true],
      [[[1, { top: 0, right: 0, bottom: 0, left: 0 }]], true],
    ];
    for (const [entries, expected] of cases)
      assert.equal(maps.mapHasEntries(new Map(entries)), expected, JSON.stringify(entries));
  });

  test("replacing a map is seen through elementMaps and refused for unknown names or non-maps", () => {
    const original = maps.elementMaps.shapes;
    const replacement = new Map([[1, [{ id: "s" }]]]);
    maps.replaceElementMap("shapes", replacement);
    assert.equal(maps.elementMaps.shapes, replacement);
    assert.throws(() => maps.replaceElementMap("shape", new Map()), /Unknown element map "shape"/);
    assert.throws(() => maps.replaceElementMap("shapes", {}), /must be a Map/);
    maps.replaceElementMap("shapes", original);
  });
});

describe("deepCloneMap", () => {
  test("copies are independent and keep keys as numbers", () => {
    const source = new Map([
      [1, [{ id: "t", cells: [[{ text: "a" }]] }]],
      [2, 90],
    ]);
    const copy = maps.deepCloneMap(source);
    copy.get(1)[0].cells[0][0].text = "changed";
    assert.equal(source.get(1)[0].cells[0][0].text, "a");
    assert.deepEqual([...copy.keys()], [1, 2]);
    assert.equal(copy.get(2), 90);
  });

  test("a text box's live node becomes plain data, even when its expandos lead back to it", () => {
    const textarea = fakeNode(["annotation-text"]);
    textarea.deleteBtn = { nodeType: 1, nodeName: "BUTTON", owner: textarea };
    const copy = maps.deepCloneMap(new Map([[1, [{ id: "a", text: "hi", textarea }]]]));
    assert.deepEqual(copy.get(1), [{ id: "a", text: "hi", textarea: {} }]);
  });
});

describe("from a node to its map, page and owner", () => {
  test("the class rule, first match wins", () => {
    const cases = [
      [["annotation-text"], "annotations"],
      [["box-preview"], "inputBoxes"],
      [["signature-image"], "signatures"],
      [["freehand-image"], "signatures"],
      [["pdf-image"], "images"],
      [["black-box"], "blackBoxes"],
      [["pdf-table"], "tables"],
      [["pdf-shape", "draggable-element"], "shapes"],
      [["comment-indicator"], "comments"],
      [["variable-placeholder"], "annotations"],
      [["drawing-element"], "drawings"],
      [["pdf-image", "signature-image"], "signatures"],
      [["text-highlight"], null],
      [[], null],
    ];
    for (const [classes, expected] of cases) {
      const node = fakeNode(classes);
      assert.equal(kind.elementMapNameOf(node), expected, classes.join(" "));
      assert.equal(kind.getElementMap(node), expected ? maps.elementMaps[expected] : null);
    }
  });

  test("comments carry their id in data-comment-id, every other node in data-element-id", () => {
    const data = { commentId: "c1", elementId: "e1" };
    const cases = [
      [["comment-indicator"], "c1"],
      [["pdf-image"], "e1"],
      [["text-highlight"], "e1"],
      [[], "e1"],
    ];
    for (const [classes, expected] of cases)
      assert.equal(kind.recordIdOf(fakeNode(classes, data)), expected, classes.join(" "));
  });

  test("the page key is the page box's original page number", () => {
    assert.equal(kind.originalPageOf(fakeNode([], {}, { pageNum: "1", originalPage: "2" })), 2);
    assert.equal(kind.originalPageOf(fakeNode([])), null);
  });

  test("the owning automation step, in the order of the three sources", () => {
    maps.elementMaps.images.set(2, [{ id: "element_9", automationStepId: "step-record" }]);
    const workflow = [
      { id: "step-a", elementIds: ["element_1"] },
      { id: "step-b", elementIds: ["element_9"] },
    ];
    const cases = [
      [fakeNode(["pdf-image"], { elementId: "element_9", automationStepId: "step-node" }), workflow, "step-node"],
      [fakeNode(["pdf-image"], { elementId: "element_9" }), workflow, "step-record"],
      [fakeNode(["pdf-image"], { elementId: "element_9" }), undefined, null],
      [fakeNode(["black-box"], { elementId: "element_9" }), workflow, "step-b"],
      [fakeNode(["black-box"], { elementId: "element_5" }), workflow, null],
    ];
    for (const [node, steps, expected] of cases) {
      assert.equal(kind.findAutomationStepIdForElement(node, 2, steps), expected);
    }
    maps.clearElementMaps();
  });
});

describe("records and their defaults", () => {
  const keys = (record) => Object.keys(record).filter((key) => key !== "id");

  test("field order and defaults of each kind", () => {
    const cases = [
      [
        records.createAnnotationRecord({ x: 5, y: 6 }),
        {
          x: 5,
          y: 6,
          text: "Your text here",
          fontSize: 16,
          color: "#000000",
          fontFamily: "helvetica",
          fontWeight: "normal",
          fontStyle: "normal",
          textDecoration: "none",
          width: 200,
          height: 24,
          rotation: 0,
          manuallyResized: false,
        },
      ],
      [
        records.createInputBoxRecord({ x: 1, y: 2, type: "dropdown" }),
        { x: 1, y: 2, width: 150, height: 30, type: "dropdown", rotation: 0 },
      ],
      [
        records.createSignatureRecord({ x: 1, y: 2, data: "data:image/png;base64,AA" }),
        { x: 1, y: 2, width: 150, height: 50, data: "data:image/png;base64,AA", rotation: 0 },
      ],
      [
        records.createImageRecord({ x: 1, y: 2, data: "data:image/jpeg;base64,AA" }),
        { x: 1, y: 2, data: "data:image/jpeg;base64,AA", format: "jpeg", width: 200, rotation: 0 },
      ],
      [
        records.createBlackBoxRecord({ x: 1, y: 2, width: 30, height: 40, automationStepId: "s1" }),
        { x: 1, y: 2, width: 30, height: 40, automationStepId: "s1" },
      ],
      [
        records.createHighlightRecord({ type: "underline", rects: [] }),
        { type: "underline", color: "#ff0000", rects: [], text: "" },
      ],
      [
        records.createShapeRecord({ type: "arrow", x: 10, y: 20 }),
        {
          type: "arrow",
          x: 10,
          y: 20,
          width: 150,
          height: 2,
          startX: 10,
          startY: 21,
          endX: 160,
          endY: 21,
          borderColor: "#3498db",
          fillColor: "#3498db",
          hasBorder: true,
          hasFill: false,
          strokeWidth: 2,
        },
      ],
      [
        records.createCommentRecord({ x: 1, y: 2, author: "  ", text: "Check" }),
        { x: 1, y: 2, author: "Anonymous", text: "Check", color: [1, 1, 0] },
      ],
    ];
    for (const [record, expected] of cases) {
      assert.match(record.id, /^element_\d+$/);
      assert.deepEqual(keys(record), Object.keys(expected));
      assert.deepEqual({ ...record, id: undefined }, { ...expected, id: undefined });
    }
  });

  test("a text box's height follows its font size; readers fill absent fields", () => {
    assert.equal(records.createAnnotationRecord({ x: 0, y: 0, fontSize: 24 }).height, 36);
    assert.deepEqual(records.withAnnotationDefaults({ id: "a", text: "t", width: null }), {
      ...records.ANNOTATION_READ_DEFAULTS,
      id: "a",
      text: "t",
    });
  });

  test("radio and check-box options share a group; each kind has its label and size", () => {
    const radio = records.createInputBoxRecord({ x: 0, y: 0, type: "radio" });
    const sibling = records.createInputBoxRecord({ x: 0, y: 40, type: "radio", group: radio.group });
    const check = records.createInputBoxRecord({ x: 0, y: 0, type: "checkbox" });
    assert.match(radio.group, /^group_element_\d+$/);
    assert.equal(sibling.group, radio.group);
    assert.deepEqual([radio.label, check.label], ["Option", "Check item"]);
    assert.deepEqual([check.width, check.height], [160, 28]);
    assert.equal("group" in records.createInputBoxRecord({ x: 0, y: 0 }), false);
    assert.throws(
      () => records.createInputBoxRecord({ x: 0, y: 0, type: "slider" }),
      /Unknown form field type "slider"/,
    );
  });

  test("a pen stroke sits in the bounding box of its points", () => {
    const stroke = records.createDrawingRecord({
      paths: [
        { x: 30, y: 50 },
        { x: 10, y: 80 },
        { x: 45, y: 60 },
      ],
      strokeWidth: 40,
    });
    assert.deepEqual([stroke.x, stroke.y, stroke.width, stroke.height, stroke.strokeWidth], [10, 50, 35, 30, 20]);
    assert.throws(() => records.createDrawingRecord({ paths: [{ x: 1, y: 1 }] }), /at least two points/);
  });

  test("tables, pictures, comments and crop margins", () => {
    const table = records.createTableRecord({ x: 0, y: 0, rows: 2, cols: 3 });
    assert.deepEqual(
      table.cells.map((row) => row.length),
      [3, 3],
    );
    table.cells[0][0].text = "own";
    assert.equal(table.cells[1][0].text, "", "cells are separate objects");
    assert.equal(records.imageFormatOf("data:image/png;base64,AA"), "png");
    assert.equal(records.createImageRecord({ x: 0, y: 0, data: "x", height: 120 }).height, 120);
    assert.throws(() => records.createCommentRecord({ x: 0, y: 0, text: " " }), /needs a text/);
    assert.deepEqual(records.createCropMargins({ top: 900, left: -5, right: 30 }, 816, 1056), {
      top: 528,
      right: 30,
      bottom: 0,
      left: 0,
    });
  });
});

describe("publication on a window", () => {
  test("maps, functions and live properties; a plain value set earlier is carried over", () => {
    const target = { hasUnsavedChanges: true };
    publishOnto(target, "elements/publish.js", publish.windowPublication);
    const published = [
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
    ];
    for (const name of published) assert.ok(target[name] instanceof Map, name);
    for (const name of ["drawings", "linkAnnotations", "cropSettings"]) assert.equal(target[name], undefined, name);
    assert.equal(target.whiteOutSpans, target.whitedOutSpans);
    // The imported field values are for the tests alone, published under their object.
    assert.equal(target.__QUILLSPAN_TEST__.formFields, maps.formFields);
    assert.equal(target.formFields, undefined);
    assert.equal(editorState.getHasUnsavedChanges(), true);
    target.hasUnsavedChanges = false;
    assert.equal(editorState.getHasUnsavedChanges(), false);
    editorState.markDocumentChanged();
    assert.equal(target.hasUnsavedChanges, true);
    target.selectedElement = undefined;
    assert.equal(target.selectedElement, null);
    editorState.setHasUnsavedChanges(false);
  });

  test("after a map is replaced, syncing publishes the new object", () => {
    const target = shownWindow;
    publishOnto(target, "elements/publish.js", publish.windowPublication);
    const original = maps.elementMaps.tables;
    const restored = new Map();
    maps.replaceElementMap("tables", restored);
    assert.equal(target.tables, original);
    publish.syncAutomationMapsToWindow();
    assert.equal(target.tables, restored);
    maps.replaceElementMap("tables", original);
  });
});

describe("byte helpers", () => {
  test("a copy holds only the view's own bytes and is independent of its source", () => {
    const buffer = new Uint8Array([9, 0x25, 0x50, 0x44, 0x46, 0x2d, 9]).buffer;
    const view = new Uint8Array(buffer, 1, 5);
    const copy = bytes.clonePdfByteArray(view);
    view[0] = 0;
    assert.deepEqual([...copy], [0x25, 0x50, 0x44, 0x46, 0x2d]);
    assert.equal(bytes.clonePdfByteArray(new DataView(buffer, 6, 1))[0], 9);
    assert.equal(bytes.clonePdfByteArray([1, 2]), null);
  });

  test("the PDF header test", () => {
    const header = [0x25, 0x50, 0x44, 0x46, 0x2d];
    const cases = [
      [new Uint8Array(header), true],
      [new Uint8Array([...header, 0x31]).buffer, true],
      [new Uint8Array(header.slice(0, 4)), false],
      [new Uint8Array([0x25, 0x50, 0x44, 0x46, 0x2e]), false],
      ["%PDF-1.7", false],
      [null, false],
    ];
    for (const [value, expected] of cases) assert.equal(bytes.looksLikePdfData(value), expected, String(value));
  });
});
