// An automation step in the real desktop program under Xvfb, with real X
// input: the Automate button opens the sidebar, the add-step menu adds a
// Text step, which places its text box at once; the box is typed into,
// the sidebar closed, and Download saves through the GTK save panel:
// pdftotext reads the typed words from the saved file.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { startProgram } from "./support/program.mjs";
import { clickNode } from "./support/pointer.mjs";
import { scaled } from "../support/timing.mjs";
import { programWindows, typeText } from "./bridge-x11.mjs";
import { downloadThroughSavePanel } from "./save-panel.mjs";
import { clientOrigin, element } from "./thumbnail-pane.mjs";
import { qpdfCheck } from "../node/export/support.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const markersFile = join(root, "tests/fixtures/export/markers-3-pages.pdf");
const OPEN_TIMEOUT_MS = 60000;
const TYPED = "Stepword";

describe("automation in the desktop program", { timeout: scaled(240000) }, () => {
  let driver;
  let session;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-automation-"));
    ({ driver, session } = await startProgram({
      ready:
        "typeof window.__QUILLSPAN_TEST__?.startStepPlacement === 'function' && typeof window.toggleAutomationMode === 'function'",
    }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("a Text step added from the sidebar places its box, and Download writes the typed text", async () => {
    const [mainWindow] = programWindows();
    const input = await element(session, "#file-input");
    await session.command("POST", `/element/${input}/value`, { text: markersFile });
    await session.waitFor(
      `return document.querySelectorAll("#pdf-container .page").length === 3 &&
      getComputedStyle(document.getElementById("loading-overlay")).display === "none";`,
      { timeoutMs: OPEN_TIMEOUT_MS },
    );
    const origin = await clientOrigin(session, mainWindow);

    await clickNode(session, origin, "#template-mode");
    await session.waitFor(
      'return document.getElementById("template-sidebar").classList.contains("visible") && window.automationMode === true',
    );
    // The sidebar slides in; the add button is pressed once it has arrived.
    await session.waitFor(
      'const box = document.getElementById("add-step-btn").getBoundingClientRect(); return box.right <= window.innerWidth && box.width > 0;',
    );
    await clickNode(session, origin, "#add-step-btn");
    await session.waitFor('return !document.getElementById("add-step-menu").hidden');
    await clickNode(session, origin, '#add-step-menu .add-step-option[data-step-type="add-text"]');
    await session.waitFor("return document.querySelectorAll('.annotation-text[data-automation-step-id]').length === 1");
    const stepId = await session.execute("return window.automationWorkflow[0].id");
    const box = await session.execute(`const node = document.querySelector('.annotation-text[data-automation-step-id]');
      return { owner: node.dataset.automationStepId, selected: node === window.selectedElement, ids: window.automationWorkflow[0].elementIds,
        element: node.dataset.elementId };`);
    assert.deepEqual(box, { owner: stepId, selected: true, ids: [box.element], element: box.element });

    // A press on the selected box starts editing with its text selected; typing replaces it.
    execFileSync("xdotool", ["windowfocus", "--sync", mainWindow]);
    await clickNode(session, origin, ".annotation-text[data-automation-step-id]");
    await session.waitFor("return document.activeElement?.classList.contains('annotation-text')");
    typeText(mainWindow, TYPED);
    await session.waitFor(
      `return window.automationWorkflow[0].config.text === ${JSON.stringify(TYPED)} &&
      [...window.annotations.values()].flat()[0]?.text === ${JSON.stringify(TYPED)}`,
      { timeoutMs: 10000 },
    );

    await clickNode(session, origin, "#template-exit-btn");
    await session.waitFor('return !document.getElementById("template-sidebar").classList.contains("visible")');
    const target = join(folder, "step.pdf");
    await downloadThroughSavePanel(session, target, { timeoutMs: OPEN_TIMEOUT_MS });

    assert.equal(qpdfCheck(target).status, 0);
    const page = Number(await session.execute("return window.automationWorkflow[0].config.page"));
    const text = execFileSync("pdftotext", ["-f", String(page), "-l", String(page), target, "-"], { encoding: "utf8" });
    assert.ok(text.includes(TYPED), `pdftotext reads the step's text on page ${page}:\n${text}`);
  });
});
