// Editing elements in the real desktop program under Xvfb, with real X
// input (xdotool): a text box typed into, selected with a click, dragged
// with the mouse, put back with Ctrl+Z and moved again with the redo keys,
// widened by its side bar, copied with Ctrl+C / Ctrl+V and Ctrl+D (the
// copies removed with Delete and Backspace), and copied, pasted and
// deleted through the right-click menu; the exported PDF, read back with
// pdftotext, has the moved box's text where its record says and none of
// the deleted boxes'.
//
// The tests share one program and one document and run in order: each
// starts from the state the previous one left.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { programWindows, typeText } from "./bridge-x11.mjs";
import {
  clickAt,
  clickNode,
  dragBetween,
  pressKey,
  rightClickAt,
  screenPointOf,
  screenPointOfRect,
} from "./support/pointer.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";
import { clientOrigin, element } from "./thumbnail-pane.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const markersFile = join(root, "tests/fixtures/export/markers-3-pages.pdf");
const OPEN_TIMEOUT_MS = 60000;
const WINDOW_RECT = { x: 0, y: 0, width: 1400, height: 1100 };
// Two zoom steps in: screen px and base px differ, so the drag shows the division by the zoom.
const ZOOM_KEYS = ["ctrl+equal", "ctrl+equal"];
const ZOOM = 1.2;
const DRAGGED_TEXT = "Draggedbox";
const MENU_TEXT = "Menubox";
const DRAG = { x: 150, y: 170 };
const WIDEN = 60;
// A copy pasted onto its own page lands this far right and down (base px).
const PASTE_OFFSET = 20;
const PX_TOLERANCE = 2;
// pdftotext reports a word's box from the font's ascent; the page draws the
// first baseline below the text area's padding and border: a few points apart.
const PT_TOLERANCE = 4;
const PAGE_ONE = 1;

const boxSelector = (id) => `#pdf-container .annotation-text[data-element-id="${id}"]`;

/** The text box records of every page without their node: [{page, id, x, y, width, text}]. */
function textBoxRecords(session) {
  return session.execute(`return [...window.annotations].flatMap(([page, list]) => list.map((record) =>
    ({ page, id: String(record.id), x: record.x, y: record.y, width: record.width, text: record.text })));`);
}

async function recordById(session, id) {
  return (await textBoxRecords(session)).find((record) => record.id === id);
}

const recordsWithText = async (session, text) =>
  (await textBoxRecords(session)).filter((record) => record.text === text);

function nodePlace(session, id) {
  return session.execute(
    `const node = document.querySelector(arguments[0]);
    if (!node) return null;
    const rect = node.getBoundingClientRect();
    return { left: parseFloat(node.style.left), top: parseFloat(node.style.top), width: parseFloat(node.style.width),
      screenLeft: rect.left,
      screenTop: rect.top, selected: node.classList.contains("selected"), editing: node.classList.contains("editing"),
      value: node.value };`,
    [boxSelector(id)],
  );
}

function assertNear(actual, expected, tolerance, what) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual}, expected ${expected} ± ${tolerance}`);
}

/** The words pdftotext -bbox finds in `file`: [{page (1-based), text, xMin, yMin}], y from the page's top. */
function pdfWords(file) {
  const xhtml = execFileSync("pdftotext", ["-bbox", file, "-"], { encoding: "utf8" });
  return xhtml
    .split("<page ")
    .slice(1)
    .flatMap((chunk, index) =>
      [...chunk.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)<\/word>/g)].map((match) => ({
        page: index + 1,
        text: match[3],
        xMin: Number(match[1]),
        yMin: Number(match[2]),
      })),
    );
}

describe("editing elements in the desktop program", { timeout: scaled(300000) }, () => {
  let driver;
  let session;
  let folder;
  let mainWindow;
  let origin;
  let draggedId;

  // A point of page 1 right of the boxes, level with `id`'s box: a press
  // there leaves editing and clears the selection.
  async function blankPointBeside(id) {
    const page = await screenPointOf(session, origin, '#pdf-container .page[data-original-page="1"]', { fx: 0.93 });
    const box = await screenPointOf(session, origin, boxSelector(id));
    return { x: page.x, y: box.y };
  }

  // Inserts a box with the Text button (real clicks), types `text` with
  // real keys and leaves editing with a click beside it; answers its id.
  async function insertTypedBox(text) {
    await clickNode(session, origin, "#insert-dropdown-btn");
    await session.waitFor(
      'return getComputedStyle(document.getElementById("text-mode")).visibility !== "hidden" && ' +
        'document.getElementById("text-mode").getBoundingClientRect().height > 0',
    );
    await clickNode(session, origin, "#text-mode");
    const id = await session.waitFor('return document.querySelector(".annotation-text.editing")?.dataset.elementId');
    typeText(mainWindow, text);
    await session.waitFor(`return [...window.annotations.values()].flat()
      .some((record) => String(record.id) === ${JSON.stringify(id)} && record.text === ${JSON.stringify(text)})`);
    await clickAt(await blankPointBeside(id));
    await session.waitFor(`const node = document.querySelector(${JSON.stringify(boxSelector(id))});
      return !node.classList.contains("editing") && !node.classList.contains("selected") && document.activeElement !== node;`);
    return id;
  }

  // Selects box `id` with a real click on it.
  async function selectWithClick(id) {
    await clickNode(session, origin, boxSelector(id));
    await session.waitFor(`const node = document.querySelector(${JSON.stringify(boxSelector(id))});
      return node.classList.contains("selected") && !node.classList.contains("editing");`);
  }

  // Waits until box `id` has a node and its record has the geometry of `expected` (x, y and width).
  const waitForPlace = (id, { x, y, width }) =>
    session.waitFor(`const record = [...window.annotations.values()].flat()
    .find((entry) => String(entry.id) === ${JSON.stringify(id)});
    return Boolean(record) && Math.abs(record.x - ${x}) < 0.01 && Math.abs(record.y - ${y}) < 0.01 &&
      Math.abs(record.width - ${width}) < 0.01 && document.querySelector(${JSON.stringify(boxSelector(id))}) !== null;`);

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-editing-"));
    ({ driver, session } = await startProgram({
      windowRect: WINDOW_RECT,
      ready: "typeof window.generatePDF === 'function'",
    }));
    [mainWindow] = programWindows();
    assert.ok(mainWindow, "the program's window is visible");
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("a typed box is dragged with the mouse, put back with Ctrl+Z and moved again with Ctrl+Y and Ctrl+Shift+Z", async () => {
    const input = await element(session, "#file-input");
    await session.command("POST", `/element/${input}/value`, { text: markersFile });
    await session.waitFor(
      `return document.querySelectorAll("#pdf-container .page").length === 3 &&
      getComputedStyle(document.getElementById("loading-overlay")).display === "none" &&
      !document.getElementById("text-mode").disabled;`,
      { timeoutMs: OPEN_TIMEOUT_MS },
    );
    pressKey(mainWindow, ...ZOOM_KEYS);
    await session.waitFor(`return window.currentZoom === ${ZOOM}`);
    origin = await clientOrigin(session, mainWindow);

    draggedId = await insertTypedBox(DRAGGED_TEXT);
    await selectWithClick(draggedId);
    const start = await recordById(session, draggedId);
    const shownBefore = await nodePlace(session, draggedId);
    const grip = await screenPointOf(session, origin, boxSelector(draggedId));
    await dragBetween(grip, { x: grip.x + DRAG.x, y: grip.y + DRAG.y });
    await session.waitFor(
      `return document.querySelector(${JSON.stringify(boxSelector(draggedId))}).style.opacity !== "0.8"`,
    );

    const moved = await recordById(session, draggedId);
    assert.equal(moved.page, PAGE_ONE);
    assertNear(moved.x - start.x, DRAG.x / ZOOM, PX_TOLERANCE, "record moved across (base px)");
    assertNear(moved.y - start.y, DRAG.y / ZOOM, PX_TOLERANCE, "record moved down (base px)");
    const shownAfter = await nodePlace(session, draggedId);
    assertNear(shownAfter.left, moved.x * ZOOM, 0.5, "the node's left follows its record");
    assertNear(shownAfter.top, moved.y * ZOOM, 0.5, "the node's top follows its record");
    assertNear(shownAfter.screenLeft - shownBefore.screenLeft, DRAG.x, PX_TOLERANCE, "the node moved across on screen");
    assertNear(shownAfter.screenTop - shownBefore.screenTop, DRAG.y, PX_TOLERANCE, "the node moved down on screen");

    pressKey(mainWindow, "ctrl+z");
    await waitForPlace(draggedId, start);
    const undone = await nodePlace(session, draggedId);
    assertNear(undone.left, start.x * ZOOM, 0.5, "the node is back after Ctrl+Z");
    assert.equal(undone.value, DRAGGED_TEXT);

    pressKey(mainWindow, "ctrl+y");
    await waitForPlace(draggedId, moved);
    pressKey(mainWindow, "ctrl+z");
    await waitForPlace(draggedId, start);
    pressKey(mainWindow, "ctrl+shift+z");
    await waitForPlace(draggedId, moved);
    assertNear((await nodePlace(session, draggedId)).left, moved.x * ZOOM, 0.5, "the node moved again on redo");
  });

  test("the right side bar widens the selected box with the mouse; Ctrl+Z puts its width back", async (t) => {
    if (!draggedId) return t.skip("the first test made no box");
    await selectWithClick(draggedId);
    const before = await recordById(session, draggedId);
    const bar = await session.execute(
      `const node = document.querySelector(arguments[0]);
      const handle = node.resizeHandles?.find((entry) => entry.dataset.handle === "middle-right");
      if (!handle || handle.style.display === "none") return null;
      const r = handle.getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];`,
      [boxSelector(draggedId)],
    );
    assert.ok(bar, "the selected box shows its right side bar");
    const grip = screenPointOfRect(origin, bar);
    await dragBetween(grip, { x: grip.x + WIDEN, y: grip.y });
    await session.waitFor('return !document.body.classList.contains("resizing-element")');

    const widened = await recordById(session, draggedId);
    assertNear(widened.width - before.width, WIDEN / ZOOM, PX_TOLERANCE, "record widened (base px)");
    assert.deepEqual([widened.x, widened.y], [before.x, before.y], "the left side stays");
    assertNear((await nodePlace(session, draggedId)).width, widened.width * ZOOM, 0.5, "the node's width follows");
    pressKey(mainWindow, "ctrl+z");
    await waitForPlace(draggedId, before);
    assertNear((await nodePlace(session, draggedId)).width, before.width * ZOOM, 0.5, "the node's width is back");
  });

  // Each row: the keys that make a copy of the selected box, the key that removes the copy.
  const COPY_KEYS = [
    { copyKeys: ["ctrl+c", "ctrl+v"], removeKey: "Delete" },
    { copyKeys: ["ctrl+d"], removeKey: "BackSpace" },
  ];

  test("Ctrl+C then Ctrl+V, and Ctrl+D, copy the box 20 px down and right; Delete and Backspace remove the copy", async (t) => {
    if (!draggedId) return t.skip("the first test made no box");
    const source = await recordById(session, draggedId);
    for (const { copyKeys, removeKey } of COPY_KEYS) {
      await selectWithClick(draggedId);
      pressKey(mainWindow, ...copyKeys);
      await session.waitFor(`return [...window.annotations.values()].flat()
        .filter((record) => record.text === ${JSON.stringify(DRAGGED_TEXT)}).length === 2`);
      const copy = (await recordsWithText(session, DRAGGED_TEXT)).find((record) => record.id !== draggedId);
      assert.deepEqual(
        [copy.page, copy.x, copy.y],
        [source.page, source.x + PASTE_OFFSET, source.y + PASTE_OFFSET],
        `${copyKeys} places the copy`,
      );
      const shownCopy = await nodePlace(session, copy.id);
      assert.equal(shownCopy.value, DRAGGED_TEXT);
      assert.equal(shownCopy.selected, true, `the copy made by ${copyKeys} is selected`);

      pressKey(mainWindow, removeKey);
      await session.waitFor(`return document.querySelector(${JSON.stringify(boxSelector(copy.id))}) === null`);
      assert.deepEqual(
        (await recordsWithText(session, DRAGGED_TEXT)).map((record) => record.id),
        [draggedId],
        `${removeKey} removes the copy's record and keeps the source`,
      );
    }
  });

  test("the right-click menu copies, pastes and deletes a box", async (t) => {
    if (!origin) return t.skip("the first test opened no document");
    const menuId = await insertTypedBox(MENU_TEXT);
    const openMenuOn = async (id) => {
      await rightClickAt(await screenPointOf(session, origin, boxSelector(id)));
      await session.waitFor('return document.getElementById("element-context-menu").classList.contains("visible")');
    };
    const chooseItem = async (itemId) => {
      assert.equal(
        await session.execute(`return document.getElementById("${itemId}").classList.contains("disabled")`),
        false,
        `${itemId} is offered`,
      );
      await clickNode(session, origin, `#${itemId}`);
      await session.waitFor('return !document.getElementById("element-context-menu").classList.contains("visible")');
    };

    await openMenuOn(menuId);
    assert.equal((await nodePlace(session, menuId)).selected, true, "a right click selects the box");
    await chooseItem("context-copy");
    await session.waitFor("return window.__QUILLSPAN_TEST__.elementClipboard !== null");
    await openMenuOn(menuId);
    await chooseItem("context-paste");
    await session.waitFor(`return [...window.annotations.values()].flat()
      .filter((record) => record.text === ${JSON.stringify(MENU_TEXT)}).length === 2`);
    const pasted = (await recordsWithText(session, MENU_TEXT)).find((record) => record.id !== menuId);
    assert.equal((await nodePlace(session, pasted.id)).value, MENU_TEXT);

    for (const id of [pasted.id, menuId]) {
      await openMenuOn(id);
      await chooseItem("context-delete");
      await session.waitFor(`return document.querySelector(${JSON.stringify(boxSelector(id))}) === null`);
    }
    assert.deepEqual(await recordsWithText(session, MENU_TEXT), []);
  });

  test("the export has the moved box's text where its record says, and no deleted box's", async (t) => {
    if (!draggedId) return t.skip("the first test made no box");
    const moved = await recordById(session, draggedId);
    const pageWidthPx = await session.execute(`const canvas = document.querySelector(
      '#pdf-container .page[data-original-page="1"] canvas');
      return canvas.getBoundingClientRect().width / window.currentZoom;`);
    const base64 = await session.executeAsync(`
      const { pdfBlob } = await window.generatePDF();
      return window.__QUILLSPAN_TEST__.bytesToBase64(pdfBlob);`);
    const target = join(folder, "edited.pdf");
    writeFileSync(target, Buffer.from(base64, "base64"));

    const words = pdfWords(target);
    const pageWidthPt = Number(
      execFileSync("pdfinfo", ["-f", "1", "-l", "1", target], { encoding: "utf8" }).match(
        /Page\s+1 size:\s+([\d.]+)/,
      )[1],
    );
    // Base px map onto the shown page's points at one scale across and down (the page is upright).
    const scale = pageWidthPt / pageWidthPx;
    const found = words.filter((word) => word.text === DRAGGED_TEXT);
    assert.equal(found.length, 1, `the moved box's text once: ${JSON.stringify(found)}`);
    assert.equal(found[0].page, PAGE_ONE);
    assertNear(found[0].xMin, moved.x * scale, PT_TOLERANCE, "the text's left (pt)");
    assertNear(found[0].yMin, moved.y * scale, PT_TOLERANCE, "the text's top (pt)");
    assert.deepEqual(
      words.filter((word) => word.text === MENU_TEXT),
      [],
      "the deleted boxes' text is gone",
    );
    assert.ok(
      words.some((word) => word.text === "EXPORT-MARKER-ONE"),
      "the page's own text is kept",
    );
  });
});
