// Page operations in the real desktop program under Xvfb: a 5-page PDF has
// a page deleted with its thumbnail's × button and another dragged to the
// front with the mouse (real X input through the webview's drag and drop);
// Download saves through the GTK save panel, and qpdf and poppler read the
// saved pages.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";
import { programWindows } from "./bridge-x11.mjs";
import { downloadThroughSavePanel } from "./save-panel.mjs";
import { clientOrigin, deleteThumbnail, dragThumbnail, element, thumbnailOriginals } from "./thumbnail-pane.mjs";
import { LETTER, textDocument } from "../fixtures/documents/pdf-builders.mjs";
import { pageTexts, pdfinfoPages, qpdfCheck } from "../node/export/support.mjs";

const OPEN_TIMEOUT_MS = 60000;
const PAGE_COUNT = 5;
// Tall enough for the pane to show every thumbnail without scrolling.
const WINDOW_RECT = { x: 0, y: 0, width: 1400, height: 1150 };

describe("page operations in the desktop program", { timeout: scaled(240000) }, () => {
  let driver;
  let session;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-pages-"));
    writeFileSync(
      join(folder, "sheets.pdf"),
      await textDocument(
        "Sheet",
        Array.from({ length: PAGE_COUNT }, () => LETTER),
      ),
    );
    ({ driver, session } = await startProgram({
      windowRect: WINDOW_RECT,
      ready: "typeof window.__QUILLSPAN_TEST__?.createPreviewThumbnails === 'function'",
    }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("a deleted and a moved page come out of Download in the pane's order", async () => {
    const mainWindows = programWindows();
    const input = await element(session, "#file-input");
    await session.command("POST", `/element/${input}/value`, { text: join(folder, "sheets.pdf") });
    await session.waitFor(
      `return window.previewItems?.length === ${PAGE_COUNT} &&
      getComputedStyle(document.getElementById("loading-overlay")).display === "none"`,
      { timeoutMs: OPEN_TIMEOUT_MS },
    );
    const origin = await clientOrigin(session, mainWindows[0]);

    await deleteThumbnail(session, origin, 2);
    await session.waitFor(`return window.previewItems.length === ${PAGE_COUNT - 1}`);
    await dragThumbnail(session, origin, 4, 1);
    assert.deepEqual(await thumbnailOriginals(session), [5, 1, 3, 4]);
    assert.deepEqual(
      await session.execute(
        'return [...document.querySelectorAll("#pdf-container .page")].map((box) => box.dataset.originalPage)',
      ),
      ["5", "1", "3", "4"],
    );

    const target = join(folder, "arranged.pdf");
    await downloadThroughSavePanel(session, target, { timeoutMs: OPEN_TIMEOUT_MS });

    assert.equal(qpdfCheck(target).status, 0);
    assert.equal(pdfinfoPages(target).length, 4);
    assert.deepEqual(
      pageTexts(target, 4).map((text) => text.match(/Sheet page (\d) of 5/)[1]),
      ["5", "1", "3", "4"],
    );
  });
});
