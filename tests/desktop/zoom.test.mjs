// Zooming in the real desktop program under Xvfb: Ctrl with "=" and "0",
// pressed as real keys (xdotool), step the zoom; the page box grows with it
// and its canvas is rendered again sharply, and Ctrl+0 brings it back. A
// real Ctrl+wheel step keeps the point under the pointer where it was.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join, dirname } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { pressKeys, programWindows } from "./bridge-x11.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const fixtures = join(root, "tests/fixtures/documents");
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const OPEN_TIMEOUT_MS = 60000;
const LETTER_CSS_WIDTH = 612 * (96 / 72);

function pageState(session) {
  return session.execute(`
    const box = document.querySelector('#pdf-container .page[data-page-num="1"]');
    const canvas = box.querySelector(".canvasWrapper canvas");
    return { zoom: window.currentZoom, width: box.getBoundingClientRect().width, bitmap: canvas.width,
      ratio: window.devicePixelRatio, indicator: document.getElementById("zoom-indicator").textContent };`);
}

describe("zooming in the desktop program", { timeout: scaled(180000) }, () => {
  let driver;
  let session;

  before(async () => {
    ({ driver, session } = await startProgram({
      ready: "typeof window.__QUILLSPAN_TEST__?.updateZoom === 'function'",
    }));
  });

  after(async () => {
    await driver?.stop();
  });

  test("Ctrl+= three times zooms to 130 % and re-renders the page; Ctrl+0 resets", async () => {
    const input = await session.command("POST", "/element", { using: "css selector", value: "#file-input" });
    await session.command("POST", `/element/${input[ELEMENT_KEY]}/value`, { text: join(fixtures, "text-2-pages.pdf") });
    await session.waitFor(
      `return document.querySelectorAll("#pdf-container .page").length === 2 &&
      window.__marramPagesLoading === false`,
      { timeoutMs: OPEN_TIMEOUT_MS },
    );
    const start = await pageState(session);
    assert.equal(start.zoom, 1);
    assert.ok(Math.abs(start.width - LETTER_CSS_WIDTH) < 1, `width at 100 %: ${start.width}`);

    const [mainWindow] = programWindows();
    assert.ok(mainWindow, "the program's window is visible");
    pressKeys(mainWindow, "ctrl+equal", "ctrl+equal", "ctrl+equal");
    await session.waitFor("return window.currentZoom === 1.3");
    // About 100 ms after the last step the canvas is drawn at the new scale.
    await session.waitFor(`const canvas = document.querySelector('#pdf-container .page .canvasWrapper canvas');
      return canvas.width === Math.ceil(${LETTER_CSS_WIDTH} * 1.3 * window.devicePixelRatio);`);
    const zoomed = await pageState(session);
    assert.ok(Math.abs(zoomed.width - LETTER_CSS_WIDTH * 1.3) < 1, `width at 130 %: ${zoomed.width}`);
    assert.equal(zoomed.indicator, "130%");

    pressKeys(mainWindow, "ctrl+0");
    await session.waitFor("return window.currentZoom === 1");
    const reset = await pageState(session);
    assert.ok(Math.abs(reset.width - LETTER_CSS_WIDTH) < 1, `width after reset: ${reset.width}`);
  });

  test("a Ctrl+wheel step keeps the point under the pointer under it", async () => {
    // Page 2 scrolled near the top, the pointer two thirds down the page area.
    const pointer = await session.execute(`
      const area = document.getElementById("pdf-container");
      const second = document.querySelector('#pdf-container .page[data-page-num="2"]');
      area.scrollTop += second.getBoundingClientRect().top - area.getBoundingClientRect().top - 40;
      const rect = area.getBoundingClientRect();
      return { x: Math.round(rect.left + rect.width / 3), y: Math.round(rect.top + rect.height * 0.66),
        ratio: window.devicePixelRatio };`);
    const underPointer = () =>
      session.execute(`
        for (const box of document.querySelectorAll("#pdf-container .page")) {
          const rect = box.getBoundingClientRect();
          if (${pointer.y} >= rect.top && ${pointer.y} <= rect.bottom)
            return { page: box.dataset.pageNum, fy: (${pointer.y} - rect.top) / rect.height };
        }
        return null;`);
    const before = await underPointer();
    assert.ok(before, "a page lies under the pointer");
    const [mainWindow] = programWindows();
    execFileSync("xdotool", ["windowfocus", "--sync", mainWindow]);
    const x = String(Math.round(pointer.x * pointer.ratio));
    const y = String(Math.round(pointer.y * pointer.ratio));
    execFileSync("xdotool", ["mousemove", "--window", mainWindow, "--sync", x, y]);
    // Button 4 is the wheel turned up: one zoom step in, with Ctrl held.
    execFileSync("xdotool", ["keydown", "ctrl", "click", "4", "keyup", "ctrl"]);
    await session.waitFor("return window.currentZoom > 1");
    await session.waitFor(`return window.__marramPagesLoading === false`);
    const after = await underPointer();
    assert.equal(after?.page, before.page, "the same page stays under the pointer");
    assert.ok(Math.abs(after.fy - before.fy) < 0.01, `down the page: ${before.fy} before, ${after.fy} after`);
  });
});
