// Tables and signatures in the real desktop program under Xvfb, with real
// X input: the Table button's picker inserts a 2 x 2 table whose cells are
// typed into (Tab to the next), the signature pad takes a mouse stroke and
// inserts it; Download saves through the GTK save panel, and pdftotext and
// pdfimages read the typed words and the signature's 300 ppi picture.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { startProgram } from "./support/program.mjs";
import { clickNode, dragBetween, screenPointOf } from "./support/pointer.mjs";
import { scaled } from "../support/timing.mjs";
import { pressKeys, programWindows, typeText } from "./bridge-x11.mjs";
import { downloadThroughSavePanel } from "./save-panel.mjs";
import { clientOrigin, element } from "./thumbnail-pane.mjs";
import { qpdfCheck } from "../node/export/support.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const markersFile = join(root, "tests/fixtures/export/markers-3-pages.pdf");
const OPEN_TIMEOUT_MS = 60000;
const FIRST_CELL = "Quill";
const SECOND_CELL = "Span";

// Opens the Insert menu with a real click and clicks its item `itemId` once the menu is shown.
async function insertItem(session, origin, itemId) {
  await clickNode(session, origin, "#insert-dropdown-btn");
  await session.waitFor(`const item = document.getElementById(${JSON.stringify(itemId)}).getBoundingClientRect();
    return document.getElementById("insert-dropdown-content").classList.contains("visible") && item.width > 0;`);
  await clickNode(session, origin, `#${itemId}`);
}

/** The picture rows of `pdfimages -list`: [{page, width, height, xppi, yppi}]. */
function pictures(path) {
  return execFileSync("pdfimages", ["-list", path], { encoding: "utf8" })
    .trim()
    .split("\n")
    .slice(2)
    .map((line) => line.trim().split(/\s+/))
    .filter((cells) => cells[2] === "image")
    .map((cells) => ({
      page: Number(cells[0]),
      width: Number(cells[3]),
      height: Number(cells[4]),
      xppi: Number(cells[12]),
      yppi: Number(cells[13]),
    }));
}

describe("element tools in the desktop program", { timeout: scaled(240000) }, () => {
  let driver;
  let session;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-element-tools-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.insertSignature === 'function'" }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("a typed table and a drawn signature come out of Download as text and a 300 ppi picture", async () => {
    const [mainWindow] = programWindows();
    const input = await element(session, "#file-input");
    await session.command("POST", `/element/${input}/value`, { text: markersFile });
    await session.waitFor(
      `return document.querySelectorAll("#pdf-container .page").length === 3 &&
      getComputedStyle(document.getElementById("loading-overlay")).display === "none";`,
      { timeoutMs: OPEN_TIMEOUT_MS },
    );
    const origin = await clientOrigin(session, mainWindow);

    await insertItem(session, origin, "table-mode");
    await session.waitFor('return document.getElementById("table-size-picker").classList.contains("visible")');
    await clickNode(session, origin, '.table-size-cell[data-row="2"][data-col="2"]');
    await session.waitFor("return document.querySelectorAll('.pdf-table td').length === 4");
    // The window has the keyboard before the click, so no focus change lands between the click and the typing.
    execFileSync("xdotool", ["windowfocus", "--sync", mainWindow]);
    await clickNode(session, origin, '.pdf-table td[data-row="0"][data-col="0"]');
    await session.waitFor(`const span = document.querySelector('.pdf-table td[data-row="0"][data-col="0"] .cell-text');
      return span.closest("td").classList.contains("editing") && document.activeElement === span;`);
    typeText(mainWindow, FIRST_CELL);
    pressKeys(mainWindow, "Tab");
    typeText(mainWindow, SECOND_CELL);
    pressKeys(mainWindow, "Return");
    const typed = `const cells = [...window.tables.values()].flat()[0]?.cells;
      return cells?.[0][0].text === ${JSON.stringify(FIRST_CELL)} && cells?.[0][1].text === ${JSON.stringify(SECOND_CELL)};`;
    await session.waitFor(typed, { timeoutMs: 10000 }).catch(async (error) => {
      const state =
        await session.execute(`return { records: [...window.tables.values()].flat()[0]?.cells.map((r) => r.map((c) => c.text)),
        shown: [...document.querySelectorAll(".cell-text")].map((s) => s.textContent),
        editing: document.querySelectorAll("td.editing").length, active: document.activeElement?.className }`);
      throw new Error(`${error.message}\n${JSON.stringify(state)}`);
    });

    await insertItem(session, origin, "signature-mode");
    await session.waitFor('return getComputedStyle(document.getElementById("signature-modal")).display === "block"');
    const from = await screenPointOf(session, origin, "#signature-canvas", { fx: 0.2, fy: 0.6 });
    const to = await screenPointOf(session, origin, "#signature-canvas", { fx: 0.7, fy: 0.3 });
    await dragBetween(from, to);
    await clickNode(session, origin, "#insert-signature");
    await session.waitFor("return document.querySelectorAll('.signature-image').length === 1");
    const signature = await session.execute("return [...window.signatures.values()].flat()[0]");
    assert.ok(signature.width > 100, `the signature is as wide as its stroke: ${signature.width}`);

    const target = join(folder, "tools.pdf");
    await downloadThroughSavePanel(session, target, { timeoutMs: OPEN_TIMEOUT_MS });

    assert.equal(qpdfCheck(target).status, 0);
    const text = execFileSync("pdftotext", ["-f", "1", "-l", "1", target, "-"], { encoding: "utf8" });
    assert.ok(text.includes(FIRST_CELL) && text.includes(SECOND_CELL), `pdftotext reads both cells:\n${text}`);
    const [picture, ...others] = pictures(target);
    assert.deepEqual(others, []);
    assert.equal(picture.page, 1);
    for (const ppi of [picture.xppi, picture.yppi])
      assert.ok(Math.abs(ppi - 300) <= 1, `the signature is drawn at 300 ppi: ${ppi}`);
  });
});
