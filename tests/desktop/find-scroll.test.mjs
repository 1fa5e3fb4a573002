// Find in the real desktop program under Xvfb: on a twelve-page document
// whose word stands on pages 2, 7 and 12, the first match after searching
// and each match Next and Previous go to is brought into the visible part
// of the page area (the selected highlight's box against it).
import assert from "node:assert/strict";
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
const PAGES = 12;

async function longDocument(path) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let number = 1; number <= PAGES; number += 1) {
    const page = doc.addPage([612, 792]);
    page.drawText(`Page ${number} filler text`, { x: 72, y: 740, size: 12, font });
    const y = { 2: 700, 7: 60, 12: 80 }[number];
    if (y) page.drawText("the sieve stage", { x: 300, y, size: 12, font });
  }
  writeFileSync(path, await doc.save());
}

const click = async (session, selector) => {
  const found = await session.command("POST", "/element", { using: "css selector", value: selector });
  return session.command("POST", `/element/${found[ELEMENT_KEY]}/click`, {});
};

// "in view", or where the selected highlight lies against the visible part of the window and its scrolling ancestors.
const IN_VIEW = `
  const mark = document.querySelector(".textLayer .highlight.selected");
  if (!mark) return "no selected highlight";
  const box = mark.getBoundingClientRect();
  let view = { top: 0, bottom: window.innerHeight, left: 0, right: window.innerWidth };
  for (let node = mark.parentElement; node; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (!/(auto|scroll|hidden)/.test(style.overflowY + style.overflowX)) continue;
    const rect = node.getBoundingClientRect();
    view = { top: Math.max(view.top, rect.top), bottom: Math.min(view.bottom, rect.bottom),
      left: Math.max(view.left, rect.left), right: Math.min(view.right, rect.right) };
  }
  const inside = box.top >= view.top && box.bottom <= view.bottom && box.left >= view.left && box.right <= view.right;
  return inside ? "in view" : "off view " + JSON.stringify([box.top, view.top, view.bottom]);`;

describe("Find in the desktop program", { timeout: scaled(180000) }, () => {
  let driver;
  let session;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-find-scroll-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("each match Find goes to comes into view", async () => {
    const source = join(folder, "long.pdf");
    await longDocument(source);
    await openFile(session, source, {
      pages: PAGES,
      selector: '#pdf-container .page .textLayer[data-ready="true"]',
      timeoutMs: 60000,
    });
    await click(session, "#search-mode");
    await session.waitFor('return getComputedStyle(document.getElementById("search-modal")).display !== "none"');
    await session.execute('window.performSearch("sieve")');
    const expectInView = async (label) => {
      await session.waitFor(
        `return document.getElementById("search-results-count").textContent === ${JSON.stringify(label)}`,
      );
      await session.waitFor(`return (() => { ${IN_VIEW} })() === "in view"`).catch(async (error) => {
        throw new Error(`${label}: ${await session.execute(IN_VIEW)}`, { cause: error });
      });
      assert.equal(await session.execute(IN_VIEW), "in view", label);
    };
    await expectInView("1 / 3");
    await click(session, "#search-next");
    await expectInView("2 / 3");
    await click(session, "#search-next");
    await expectInView("3 / 3");
    await click(session, "#search-prev");
    await expectInView("2 / 3");
    await click(session, "#search-next");
    await click(session, "#search-next");
    await expectInView("1 / 3");
  });
});
