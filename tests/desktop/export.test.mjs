// The Download button in the real desktop program under Xvfb: the export
// goes through the GTK save panel (answered with xdotool) into the chosen
// file, which qpdf and poppler check; a cancelled panel writes nothing.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { openFile } from "./support/open-file.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";
import { pressKeys, programWindows, typeText, waitForNewWindow, waitForWindowGone } from "./bridge-x11.mjs";
import { MARKERS } from "../fixtures/export/make-export-fixtures.mjs";
import { containsText, decompressedBytes, pageTexts, pdfinfoPages, qpdfCheck } from "../node/export/support.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const markersFile = join(root, "tests/fixtures/export/markers-3-pages.pdf");
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const OPEN_TIMEOUT_MS = 60000;

async function element(session, selector) {
  const found = await session.command("POST", "/element", { using: "css selector", value: selector });
  return found[ELEMENT_KEY];
}

// Keeps original pages 3 then 1 and turns page 1 a quarter, through the
// page operations the thumbnail pane calls (the pane's own pointer handling
// is driven with real X input in pages.test.mjs).
const ARRANGE_THROUGH_PAGE_OPERATIONS = `
  const itemOf = (original) => document.querySelector('#preview-pane .preview-item[data-original-page="' + original + '"]');
  const visibleOf = (original) => Number(itemOf(original).dataset.pageNum);
  window.deletePageDirectly(visibleOf(2), { confirmed: true });
  const pane = itemOf(1).parentNode;
  pane.insertBefore(itemOf(3), itemOf(1));
  window.previewItems = [...pane.querySelectorAll(".preview-item")];
  window.__QUILLSPAN_TEST__.reorderPages();
  await window.__QUILLSPAN_TEST__.setPageRotation(1, 90);
  return window.previewItems.map((item) => Number(item.dataset.originalPage));`;

// Clicks Download for real and answers the save panel's window.
async function pressDownload(session, known) {
  await session.command("POST", `/element/${await element(session, "#save-btn")}/click`, {});
  return waitForNewWindow(known, { timeoutMs: OPEN_TIMEOUT_MS });
}

const buttonLabel = (session) => session.execute('return document.querySelector("#save-btn .btn-label").textContent');

describe("the Download button in the desktop program", { timeout: scaled(240000) }, () => {
  let driver;
  let session;
  let folder;
  let mainWindow;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-export-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" }));
    mainWindow = programWindows();
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("writes the exported file through the GTK save panel", async () => {
    await openFile(session, markersFile, {
      pages: 3,
      also: "window.__marramPagesLoading === false",
      timeoutMs: OPEN_TIMEOUT_MS,
    });
    assert.deepEqual(await session.executeAsync(ARRANGE_THROUGH_PAGE_OPERATIONS), [3, 1]);
    const target = join(folder, "exported.pdf");
    const panel = await pressDownload(session, mainWindow);
    pressKeys(panel, "ctrl+a");
    typeText(panel, target);
    pressKeys(panel, "Return");
    await waitForWindowGone(panel);
    await session.waitFor('return document.querySelector("#save-btn .btn-label").textContent === "Downloaded!"');

    assert.equal(qpdfCheck(target).status, 0);
    const source = pdfinfoPages(markersFile);
    assert.deepEqual(pdfinfoPages(target), [source[2], { size: source[0].size, rotation: 90 }]);
    assert.deepEqual(pageTexts(target, 2), [MARKERS[2], MARKERS[0]]);
    assert.equal(containsText(decompressedBytes(target), MARKERS[1]), false, "the deleted page is gone");
    await session.waitFor('return document.querySelector("#save-btn .btn-label").textContent === "Download"');
  });

  test("a cancelled save panel writes nothing and gives the button back", async () => {
    const before = readdirSync(folder).sort();
    const panel = await pressDownload(session, mainWindow);
    pressKeys(panel, "Escape");
    await waitForWindowGone(panel);
    await session.waitFor(
      'return document.querySelector("#save-btn .btn-label").textContent === "Download" && ' +
        '!document.getElementById("save-btn").disabled',
    );
    assert.deepEqual(readdirSync(folder).sort(), before);
    assert.equal(await session.execute("return document.querySelectorAll('.toast').length"), 0);
    assert.equal(await buttonLabel(session), "Download");
    assert.equal(existsSync(join(folder, "markers-3-pages.pdf")), false);
  });
});
