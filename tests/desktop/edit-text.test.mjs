// Edit Text in the real desktop program under Xvfb: on a page that holds
// the same words on three lines, a click on the third line with Edit Text
// gives a text box with its words; the words typed over them are what the
// exported file shows there, and the other two lines keep the original
// words (pdftotext), so the text-rewrite worker removed only the third.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { openFile } from "./support/open-file.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const { PDFDocument, StandardFonts } = createRequire(import.meta.url)("pdf-lib-plus-encrypt");

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const OPEN_TIMEOUT_MS = 60000;
const WORDS = "Repeated words here";
const TYPED = "Changed third line";

async function threeEqualLines(path) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const page = doc.addPage([612, 792]);
  for (const y of [700, 600, 500]) page.drawText(WORDS, { x: 72, y, size: 20, font });
  writeFileSync(path, await doc.save());
}

async function element(session, selector) {
  const found = await session.command("POST", "/element", { using: "css selector", value: selector });
  return found[ELEMENT_KEY];
}

const click = async (session, selector) =>
  session.command("POST", `/element/${await element(session, selector)}/click`, {});

const count = (text, words) => text.split(words).length - 1;

describe("Edit Text in the desktop program", { timeout: scaled(180000) }, () => {
  let driver;
  let session;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-edit-text-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("editing the third of three equal lines keeps the other two in the saved file", async () => {
    const source = join(folder, "three-lines.pdf");
    await threeEqualLines(source);
    assert.equal(count(execFileSync("pdftotext", [source, "-"], { encoding: "utf8" }), WORDS), 3);

    await openFile(session, source, {
      pages: 1,
      selector: '#pdf-container .page .textLayer[data-ready="true"]',
      timeoutMs: OPEN_TIMEOUT_MS,
    });

    await click(session, "#insert-dropdown-btn");
    await click(session, "#edit-text-mode");
    await session.waitFor('return document.querySelector("#pdf-container .page.edit-text-mode") !== null');
    // The third line's span, in layer order, marked so WebDriver can click it.
    const marked = await session.execute(`
      const spans = [...document.querySelectorAll("#pdf-container .textLayer > span")]
        .filter((span) => span.textContent === ${JSON.stringify(WORDS)});
      if (spans.length !== 3) return spans.length;
      spans[2].id = "third-line";
      return 3;`);
    assert.equal(marked, 3);
    await click(session, "#third-line");
    await session.waitFor('return document.activeElement?.classList.contains("annotation-text") === true');
    assert.equal(await session.execute('return document.querySelector(".annotation-text").value'), WORDS);
    assert.equal(await session.execute('return document.getElementById("third-line").dataset.edited'), "true");

    // Typing over the box's selected text replaces its words.
    await session.execute('document.querySelector(".annotation-text").select()');
    await session.command("POST", `/element/${await element(session, ".annotation-text")}/value`, { text: TYPED });
    await session.waitFor(
      `return [...window.annotations.values()].flat().some((record) => record.text === ${JSON.stringify(TYPED)})`,
    );

    const base64 = await session.executeAsync(`
      const { pdfBlob } = await window.generatePDF();
      return window.__QUILLSPAN_TEST__.bytesToBase64(pdfBlob);`);
    const target = join(folder, "edited.pdf");
    writeFileSync(target, Buffer.from(base64, "base64"));
    const text = execFileSync("pdftotext", [target, "-"], { encoding: "utf8" });
    assert.equal(count(text, WORDS), 2, `two lines keep the original words:\n${text}`);
    assert.equal(count(text, TYPED), 1, `the typed words are drawn once:\n${text}`);
    // The lines that stay are the first two: the typed words come after both in reading order.
    assert.ok(text.lastIndexOf(WORDS) < text.indexOf(TYPED), `the third line is the edited one:\n${text}`);
  });
});
