// Zooming in the real desktop program under Xvfb: Ctrl with "=" and "0",
// pressed as real keys (xdotool), step the zoom; the page box grows with it
// and its canvas is rendered again sharply, and Ctrl+0 brings it back.
import assert from "node:assert/strict";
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
});
