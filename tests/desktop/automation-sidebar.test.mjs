// The automation sidebar in the real desktop program under Xvfb: with a
// document open, the toolbar's Automate button slides the sidebar in, the
// add-step menu adds a Rectangle step whose card shows and whose shape is
// placed on the page for it, the download group stays clickable beside it,
// and Escape closes the sidebar again.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { openFile } from "./support/open-file.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const { PDFDocument } = createRequire(import.meta.url)("pdf-lib-plus-encrypt");

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const OPEN_TIMEOUT_MS = 60000;

async function element(session, selector) {
  const found = await session.command("POST", "/element", { using: "css selector", value: selector });
  return found[ELEMENT_KEY];
}

const click = async (session, selector) =>
  session.command("POST", `/element/${await element(session, selector)}/click`, {});

describe("the automation sidebar in the desktop program", { timeout: scaled(180000) }, () => {
  let driver;
  let session;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-automation-"));
    ({ driver, session } = await startProgram({
      windowRect: { width: 1400, height: 900 },
      ready:
        "typeof window.toggleAutomationMode === 'function' && typeof window.__QUILLSPAN_TEST__?.startStepPlacement === 'function'",
    }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("Automate opens the sidebar, the menu adds a placed Rectangle step, Escape closes it", async () => {
    const source = join(folder, "one-page.pdf");
    const doc = await PDFDocument.create();
    doc.addPage([612, 792]);
    writeFileSync(source, await doc.save());

    await openFile(session, source, {
      pages: 1,
      also: '!document.getElementById("template-mode").disabled',
      timeoutMs: OPEN_TIMEOUT_MS,
    });

    await click(session, "#template-mode");
    await session.waitFor(`const sidebar = document.getElementById("template-sidebar");
      const box = sidebar.getBoundingClientRect();
      return sidebar.classList.contains("visible") && Math.round(box.right) === innerWidth && Math.round(box.width) === 280;`);
    assert.equal(await session.execute('return document.getElementById("workflow-empty").textContent'), "No steps yet");

    // The download group stands left of the sidebar: a real click reaches its options toggle.
    await session.waitFor(`const button = document.getElementById("save-btn").getBoundingClientRect();
      const sidebar = document.getElementById("template-sidebar").getBoundingClientRect();
      return button.right <= sidebar.left;`);
    await click(session, "#dropdown-toggle");
    await session.waitFor('return document.getElementById("dropdown-menu").classList.contains("show")');
    await click(session, "#dropdown-toggle");
    await session.waitFor('return !document.getElementById("dropdown-menu").classList.contains("show")');

    await click(session, "#add-step-btn");
    await session.waitFor('return !document.getElementById("add-step-menu").hidden');
    await click(session, '#add-step-menu [data-step-type="add-rectangle"]');
    await session.waitFor('return document.querySelectorAll("#step-list .step-card").length === 1');
    const seen = await session.execute(`
      const card = document.querySelector("#step-list .step-card");
      const step = window.automationWorkflow[0];
      const shapes = [...document.querySelectorAll("#pdf-container .pdf-shape")]
        .filter((node) => node.dataset.automationStepId === step.id);
      return {
        menuHidden: document.getElementById("add-step-menu").hidden,
        number: card.querySelector(".step-number").textContent,
        name: card.querySelector(".step-name").textContent,
        summary: card.querySelector(".step-summary").textContent,
        selected: card.classList.contains("selected"),
        type: step.type,
        placed: step.elementIds.length,
        shapes: shapes.length,
      };`);
    assert.deepEqual(seen, {
      menuHidden: true,
      number: "1",
      name: "Rectangle",
      summary: "100x80px on Page 1",
      selected: true,
      type: "add-rectangle",
      placed: 1,
      shapes: 1,
    });

    await session.command("POST", "/actions", {
      actions: [
        {
          type: "key",
          id: "keys",
          actions: [
            { type: "keyDown", value: "\uE00C" },
            { type: "keyUp", value: "\uE00C" },
          ],
        },
      ],
    });
    await session.waitFor(
      'return !document.getElementById("template-sidebar").classList.contains("visible") && window.automationMode === false',
    );
    assert.equal(await session.execute("return window.automationWorkflow.length"), 1, "closing keeps the workflow");
  });
});
