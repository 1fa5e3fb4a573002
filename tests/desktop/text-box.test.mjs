// A text box in the real desktop program under Xvfb: the Text button puts
// an editing box on the page, WebDriver types into it with real key events,
// and the exported PDF carries the typed text (read back with pdftotext).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { openFile } from "./support/open-file.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const markersFile = join(root, "tests/fixtures/export/markers-3-pages.pdf");
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const OPEN_TIMEOUT_MS = 60000;
const TYPED = "Typed in the desktop program";

async function element(session, selector) {
  const found = await session.command("POST", "/element", { using: "css selector", value: selector });
  return found[ELEMENT_KEY];
}

const click = async (session, selector) =>
  session.command("POST", `/element/${await element(session, selector)}/click`, {});

describe("text boxes in the desktop program", { timeout: scaled(180000) }, () => {
  let driver;
  let session;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-text-box-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("a box inserted with the Text button and typed into is exported with its text", async () => {
    await openFile(session, markersFile, { pages: 3, timeoutMs: OPEN_TIMEOUT_MS });

    await click(session, "#insert-dropdown-btn");
    await click(session, "#text-mode");
    await session.waitFor('return document.querySelector(".annotation-text.editing") !== null');
    // The new box has its whole placeholder selected: typing replaces it.
    await session.command("POST", `/element/${await element(session, ".annotation-text.editing")}/value`, {
      text: TYPED,
    });
    await session.waitFor(
      `return [...window.annotations.values()].flat().some((record) => record.text === ${JSON.stringify(TYPED)})`,
    );
    assert.equal(await session.execute("return document.getElementById('undo-btn').disabled"), false);

    const base64 = await session.executeAsync(`
      const { pdfBlob } = await window.generatePDF();
      return window.__QUILLSPAN_TEST__.bytesToBase64(pdfBlob);`);
    const target = join(folder, "typed.pdf");
    writeFileSync(target, Buffer.from(base64, "base64"));
    const text = execFileSync("pdftotext", ["-layout", target, "-"], { encoding: "utf8" });
    assert.ok(text.includes(TYPED), `pdftotext shows the typed text:\n${text}`);
  });
});
