// Undo snapshots and stacks without a page: copies that own their objects
// but share strings, the 50-step limit, restore differences of pages,
// rotations and automation steps.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { assertWithinBaseline } from "../support/timing.mjs";

const HISTORY = "../../../public/js/history/";
const { cloneElementMap, cloneRecordData } = await import(`${HISTORY}clone.js`);
const { MAX_UNDO_STATES, UndoStacks } = await import(`${HISTORY}stacks.js`);
const snapshots = await import(`${HISTORY}snapshot.js`);

const fakeNode = () => ({ nodeType: 1, nodeName: "TEXTAREA", self: null });

describe("record copies", () => {
  test("objects and lists are new, strings and numbers are the same values", () => {
    const data = `data:image/png;base64,${"A".repeat(1000)}`;
    const source = { id: "image-1", data, rects: [{ x: 1, y: 2 }], cells: [[{ text: "a", width: 80 }]] };
    const copy = cloneRecordData(source);
    assert.deepEqual(copy, source);
    assert.notEqual(copy.rects, source.rects);
    assert.notEqual(copy.rects[0], source.rects[0]);
    assert.notEqual(copy.cells[0][0], source.cells[0][0]);
    copy.cells[0][0].text = "changed";
    assert.equal(source.cells[0][0].text, "a");
  });

  const cases = [
    ["a live node is left out", { id: "a", textarea: fakeNode() }, { id: "a" }],
    ["a node in a list becomes null", { list: [1, fakeNode()] }, { list: [1, null] }],
    ["functions and undefined fields are left out", { a: 1, f: () => 1, u: undefined }, { a: 1 }],
    ["non-finite numbers read as null", { n: Number.NaN, i: Infinity }, { n: null, i: null }],
    ["null stays null", { v: null }, { v: null }],
  ];
  for (const [name, input, expected] of cases) {
    test(name, () => assert.deepEqual(cloneRecordData(input), expected));
  }

  test("a node holding a reference back to its record does not make the copy fail", () => {
    const record = { id: "t" };
    const node = fakeNode();
    node.self = record;
    record.textarea = node;
    assert.deepEqual(cloneRecordData(record), { id: "t" });
  });

  test("a merge step's file passes as the same Blob, its bytes never copied", () => {
    const file = new Blob([new Uint8Array(2 * 1024 * 1024)], { type: "application/pdf" });
    const steps = [{ id: "s", type: "merge-pdfs", config: { files: [{ name: "big.pdf", kind: "pdf", data: file }] } }];
    const tiny = [
      { ...steps[0], config: { files: [{ name: "tiny.pdf", kind: "pdf", data: new Blob([new Uint8Array(1)]) }] } },
    ];
    assertWithinBaseline(
      assert,
      () => cloneRecordData(steps),
      () => cloneRecordData(tiny),
      { label: "a 2 MB file against a 1-byte one" },
    );
    const copy = cloneRecordData(steps);
    assert.equal(copy[0].config.files[0].data, file);
    assert.notEqual(copy[0].config.files[0], steps[0].config.files[0]);
    assert.equal(
      snapshots.buildSnapshot({ maps: {}, automationWorkflow: steps }).automationWorkflow[0].config.files[0].data,
      file,
    );
  });

  test("a cyclic record is refused", () => {
    const record = { id: "x" };
    record.loop = record;
    assert.throws(() => cloneRecordData(record), /cyclic/);
  });

  test("a map copy keeps its number keys and copies every list", () => {
    const list = [{ id: "a" }];
    const copy = cloneElementMap(new Map([[2, list]]));
    assert.deepEqual([...copy.keys()], [2]);
    assert.notEqual(copy.get(2), list);
    assert.deepEqual(copy.get(2), list);
  });
});

describe("undo stacks", () => {
  test("51 changes keep 50 steps and drop the first", () => {
    const stacks = new UndoStacks();
    for (let change = 1; change <= MAX_UNDO_STATES + 1; change++) stacks.record(`before ${change}`);
    assert.equal(stacks.undoDepth, MAX_UNDO_STATES);
    const undone = [];
    let state = "now";
    while (stacks.canUndo) {
      const previous = stacks.takeUndo(state);
      undone.push(previous);
      state = previous;
    }
    assert.equal(undone.at(-1), "before 2");
    assert.equal(stacks.redoDepth, MAX_UNDO_STATES);
  });

  test("undo and redo move one snapshot each way and take none of their own", () => {
    const stacks = new UndoStacks();
    stacks.record("A");
    assert.equal(stacks.takeUndo("B"), "A");
    assert.deepEqual([stacks.undoDepth, stacks.redoDepth], [0, 1]);
    assert.equal(stacks.takeRedo("A"), "B");
    assert.deepEqual([stacks.undoDepth, stacks.redoDepth], [1, 0]);
  });

  test("a new change empties the redo stack, so a later redo does nothing", () => {
    const stacks = new UndoStacks();
    stacks.record("A");
    stacks.takeUndo("B");
    stacks.record("C");
    assert.equal(stacks.canRedo, false);
    assert.equal(stacks.takeRedo("D"), null);
    assert.equal(stacks.undoDepth, 1);
  });

  test("an empty stack answers null and moves nothing", () => {
    const stacks = new UndoStacks(3);
    assert.equal(stacks.takeUndo("now"), null);
    assert.equal(stacks.redoDepth, 0);
  });

  test("the limit must be a positive integer", () => {
    for (const limit of [0, -1, 1.5, "50"]) assert.throws(() => new UndoStacks(limit), RangeError);
  });
});

describe("snapshots", () => {
  const image = `data:image/jpeg;base64,${"B".repeat(4096)}`;
  const maps = {
    annotations: new Map([[1, [{ id: "t", text: "hi", textarea: fakeNode() }]]]),
    images: new Map([[2, [{ id: "i", data: image, width: 200 }]]]),
    comments: new Map([[1, [{ id: "c" }]]]),
  };
  const snapshot = snapshots.buildSnapshot({
    maps,
    pageOriginalNumbers: [3, 1, 2],
    pageRotations: new Map([[2, 90]]),
    automationWorkflow: [{ id: "s1", elementIds: ["t"] }],
  });

  test("holds the snapshot maps only, without nodes, and the page order, rotations and steps", () => {
    assert.deepEqual(Object.keys(snapshot), [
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
      "pageOriginalNumbers",
      "pageRotations",
      "automationWorkflow",
    ]);
    assert.deepEqual(snapshot.annotations.get(1), [{ id: "t", text: "hi" }]);
    assert.equal(snapshot.drawings.size, 0);
    assert.deepEqual(snapshot.pageOriginalNumbers, [3, 1, 2]);
    assert.deepEqual(snapshot.pageRotations, [[2, 90]]);
    assert.deepEqual(snapshot.automationWorkflow, [{ id: "s1", elementIds: ["t"] }]);
  });

  test("a later change of the editor's records leaves the snapshot as it was", () => {
    maps.images.get(2)[0].width = 999;
    maps.images.get(2).push({ id: "j" });
    assert.deepEqual(snapshot.images.get(2), [{ id: "i", data: image, width: 200 }]);
    maps.images.get(2).pop();
    maps.images.get(2)[0].width = 200;
  });

  test("50 snapshots of 2 MB of image data hold the data once, not 50 times", () => {
    const big = { images: new Map([[1, [{ id: "i", data: `data:image/png;base64,${"C".repeat(2 * 1024 * 1024)}` }]]]) };
    global.gc?.();
    const before = process.memoryUsage().heapUsed;
    const kept = Array.from({ length: 50 }, () => snapshots.buildSnapshot({ maps: big }));
    const grown = process.memoryUsage().heapUsed - before;
    assert.equal(kept.length, 50);
    // A copy of the string per snapshot would be 100 MB.
    assert.ok(grown < 10 * 1024 * 1024, `heap grew by ${grown} bytes`);
  });

  test("without automation the step list is empty", () => {
    assert.deepEqual(snapshots.buildSnapshot({ maps: {} }).automationWorkflow, []);
  });

  test("a restore gets fresh maps; missing kinds become empty, a missing edited-span map is left out", () => {
    const restored = snapshots.mapsToRestore({ annotations: snapshot.annotations, images: snapshot.images });
    assert.notEqual(restored.annotations, snapshot.annotations);
    assert.notEqual(restored.annotations.get(1), snapshot.annotations.get(1));
    assert.equal(restored.tables.size, 0);
    assert.equal(restored.shapes.size, 0);
    assert.equal("whitedOutSpans" in restored, false);
    assert.equal(snapshots.mapsToRestore(snapshot).whitedOutSpans instanceof Map, true);
  });

  const pageCases = [
    ["a deleted page comes back", [1, 3], [1, 2, 3], { bringBack: [2], remove: [] }],
    ["a page added since is removed", [1, 2, 4], [1, 2], { bringBack: [], remove: [4] }],
    ["a reorder brings back and removes nothing", [2, 1], [1, 2], { bringBack: [], remove: [] }],
    ["no page order keeps the pages shown", [1, 2], undefined, { bringBack: [], remove: [] }],
  ];
  for (const [name, current, target, expected] of pageCases) {
    test(`pages: ${name}`, () => {
      const changes = snapshots.pageChanges(current, target);
      assert.deepEqual({ bringBack: changes.bringBack, remove: changes.remove }, expected);
      assert.deepEqual(changes.target, target ?? current);
    });
  }

  const rotationCases = [
    ["an added rotation is turned back to 0", new Map([[1, 90]]), [], [[1, 0]]],
    ["a removed rotation comes back", new Map(), [[2, 180]], [[2, 180]]],
    ["a changed rotation takes the snapshot's", new Map([[1, 90]]), [[1, 270]], [[1, 270]]],
    ["equal rotations change nothing", new Map([[1, 90]]), [[1, 90]], []],
    ["a snapshot without rotations sets none", new Map([[1, 90]]), undefined, []],
  ];
  for (const [name, current, pairs, expected] of rotationCases) {
    test(`rotations: ${name}`, () => assert.deepEqual(snapshots.rotationChanges(current, pairs), expected));
  }

  test("steps get the saved element lists; a step created after the snapshot keeps its own", () => {
    const steps = [{ id: "s1", elementIds: ["t", "u"] }, { id: "s2", elementIds: ["v"] }, { id: "s3" }];
    const saved = [{ id: "s1", elementIds: ["t"] }, { id: "s3" }];
    assert.equal(snapshots.restoreStepElementIds(steps, saved), true);
    assert.deepEqual(
      steps.map((step) => step.elementIds),
      [["t"], ["v"], []],
    );
    steps[0].elementIds.push("w");
    assert.deepEqual(saved[0].elementIds, ["t"]);
  });
});
