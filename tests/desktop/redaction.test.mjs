// A redaction box in the real desktop program under Xvfb: a box recorded
// over one word (as the redaction-box tool records it) goes through the
// export's redaction worker, served from the asset store; the word is gone
// from the exported file in pdftotext, mutool's structured text and the
// inflated streams, and every other word keeps its pdftotext -bbox place.
// A box drawn with the Redact tool by a real mouse drag and saved through
// Download and the GTK save panel leaves its word out of the file too.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { programWindows, pressKeys, typeText, waitForNewWindow, waitForWindowGone } from "./bridge-x11.mjs";
import { clickNode, dragBetween } from "./support/pointer.mjs";
import { openFile } from "./support/open-file.mjs";
import { startProgram } from "./support/program.mjs";
import { clientOrigin } from "./thumbnail-pane.mjs";
import { scaled } from "../support/timing.mjs";

const { PDFDocument, StandardFonts } = createRequire(import.meta.url)("pdf-lib-plus-encrypt");

const OPEN_TIMEOUT_MS = 60000;
const LINES = ["Alpha Bravo Charlie", "Delta Echo Foxtrot"];
const SIZE = 14;

/** The fixture and the box over "Bravo" in points (lower-left origin). */
async function wordsFixture(path) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const page = doc.addPage([612, 792]);
  LINES.forEach((line, index) => page.drawText(line, { x: 72, y: 700 - 40 * index, size: SIZE, font }));
  writeFileSync(path, await doc.save({ useObjectStreams: false }));
  const left = 72 + font.widthOfTextAtSize("Alpha ", SIZE);
  return { x: left - 1, y: 696, width: font.widthOfTextAtSize("Bravo", SIZE) + 2, height: 18 };
}

function bboxWords(path) {
  const html = execFileSync("pdftotext", ["-bbox", path, "-"], { encoding: "utf8" });
  return [
    ...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g),
  ].map((found) => ({ text: found[5], box: found.slice(1, 5).map(Number) }));
}

describe("a redaction box in the desktop program", { timeout: scaled(180000) }, () => {
  let driver;
  let session;
  let folder;
  let windows;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-redaction-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" }));
    windows = programWindows();
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  async function openFixture(source) {
    await openFile(session, source, {
      pages: 1,
      selector: '#pdf-container .page .textLayer[data-ready="true"]',
      timeoutMs: OPEN_TIMEOUT_MS,
    });
  }

  test("the word under the box is gone from the exported file and the other words stay in place", async () => {
    const source = join(folder, "words.pdf");
    const box = await wordsFixture(source);
    await openFixture(source);
    // The box in the page box's base pixels: points scaled by the canvas's base width over 612.
    await session.execute(`
      const box = ${JSON.stringify(box)};
      const canvas = document.querySelector('#pdf-container .page[data-original-page="1"] canvas');
      const k = Number(canvas.dataset.baseWidth) / 612;
      window.blackBoxes.set(1, [{ id: "element_901", x: box.x * k, y: (792 - box.y - box.height) * k,
        width: box.width * k, height: box.height * k }]);`);
    const base64 = await session.executeAsync(`
      const { pdfBlob } = await window.generatePDF();
      return window.__QUILLSPAN_TEST__.bytesToBase64(pdfBlob);`);
    const target = join(folder, "redacted.pdf");
    writeFileSync(target, Buffer.from(base64, "base64"));

    assert.doesNotMatch(execFileSync("pdftotext", [target, "-"], { encoding: "utf8" }), /Bravo/);
    const stext = execFileSync("mutool", ["draw", "-q", "-F", "stext", "-o", "-", target, "1"], { encoding: "utf8" });
    assert.doesNotMatch(stext, /c="B"/);
    execFileSync("qpdf", ["--qdf", "--object-streams=disable", target, `${target}.qdf`]);
    assert.equal(readFileSync(`${target}.qdf`, "latin1").includes("Bravo"), false);
    const beforeWords = bboxWords(source).filter((word) => word.text !== "Bravo");
    const afterWords = bboxWords(target);
    assert.deepEqual(
      afterWords.map((word) => word.text),
      beforeWords.map((word) => word.text),
    );
    afterWords.forEach((word, index) =>
      word.box.forEach((value, side) =>
        assert.ok(Math.abs(value - beforeWords[index].box[side]) <= 0.05, `${word.text} ${side}`),
      ),
    );
  });

  test("recognised text under a box is not drawn into the export; a recognised line clear of it is", async () => {
    const source = join(folder, "recognised.pdf");
    await wordsFixture(source);
    await openFixture(source);
    // The first line's recognised words sit over its printed line, where the box goes; the second line's lower down.
    await session.execute(`
      window.ocrTextBlocks.set(1, [
        { text: "Hidden recognised words", confidence: 0.9, bounds: [0.1, 0.1, 0.5, 0.03] },
        { text: "Kept recognised words", confidence: 0.9, bounds: [0.1, 0.5, 0.5, 0.03] },
      ]);
      const canvas = document.querySelector('#pdf-container .page[data-original-page="1"] canvas');
      const k = Number(canvas.dataset.baseWidth) / 612;
      window.blackBoxes.set(1, [{ id: "element_902", x: 60 * k, y: (792 - 715) * k, width: 320 * k, height: 25 * k }]);`);
    const base64 = await session.executeAsync(`
      const { pdfBlob } = await window.generatePDF();
      return window.__QUILLSPAN_TEST__.bytesToBase64(pdfBlob);`);
    const target = join(folder, "recognised-redacted.pdf");
    writeFileSync(target, Buffer.from(base64, "base64"));
    const text = execFileSync("pdftotext", [target, "-"], { encoding: "utf8" }).replace(/\s+/g, " ");
    assert.doesNotMatch(text, /Hidden|Alpha|Bravo|Charlie/);
    assert.match(text, /Kept recognised words/);
    assert.match(text, /Delta Echo Foxtrot/);
  });

  test("a box drawn with the Redact tool by a mouse drag and saved through the save panel removes its word", async () => {
    const source = join(folder, "drawn.pdf");
    const box = await wordsFixture(source);
    await openFixture(source);
    const origin = await clientOrigin(session, windows[0]);
    await clickNode(session, origin, "#markup-dropdown-btn");
    await session.waitFor('return document.getElementById("black-box-mode").getBoundingClientRect().height > 0');
    await clickNode(session, origin, "#black-box-mode");
    await session.waitFor(
      'return document.getElementById("pending-action-text")?.textContent === ' +
        '"Drag on the page to draw a redaction box, or click to place one"',
    );
    // The word's box on screen: points times the page box's px per point, from its inner corner.
    const corners = await session.execute(`
      const box = ${JSON.stringify(box)};
      const page = document.querySelector('#pdf-container .page[data-original-page="1"]');
      const rect = page.getBoundingClientRect();
      const k = page.clientWidth / 612;
      const left = rect.left + page.clientLeft + box.x * k;
      const top = rect.top + page.clientTop + (792 - box.y - box.height) * k;
      return [left, top, left + box.width * k, top + box.height * k];`);
    const [left, top, right, bottom] = corners.map(Math.round);
    await dragBetween({ x: origin.x + left, y: origin.y + top }, { x: origin.x + right, y: origin.y + bottom });
    await session.waitFor(
      "return (window.blackBoxes.get(1) ?? []).length === 1 && " +
        '!document.getElementById("pdf-container").classList.contains("rect-placement-mode")',
    );
    const recorded = await session.execute(`const [record] = window.blackBoxes.get(1);
      return [record.width * window.currentZoom, record.height * window.currentZoom];`);
    assert.ok(
      Math.abs(recorded[0] - (right - left)) <= 2 && Math.abs(recorded[1] - (bottom - top)) <= 2,
      `the record spans the drag: ${recorded} for ${right - left} x ${bottom - top}`,
    );

    const target = join(folder, "drawn-redacted.pdf");
    await clickNode(session, origin, "#save-btn");
    const panel = await waitForNewWindow(windows, { timeoutMs: OPEN_TIMEOUT_MS });
    pressKeys(panel, "ctrl+a");
    typeText(panel, target);
    pressKeys(panel, "Return");
    await waitForWindowGone(panel);
    await session.waitFor('return document.querySelector("#save-btn .btn-label").textContent === "Downloaded!"', {
      timeoutMs: OPEN_TIMEOUT_MS,
    });

    const text = execFileSync("pdftotext", [target, "-"], { encoding: "utf8" }).replace(/\s+/g, " ");
    assert.doesNotMatch(text, /Bravo/);
    assert.match(text, /Alpha/);
    assert.match(text, /Charlie Delta Echo Foxtrot/);
    execFileSync("qpdf", ["--qdf", "--object-streams=disable", target, `${target}.qdf`]);
    assert.equal(readFileSync(`${target}.qdf`, "latin1").includes("Bravo"), false);
  });
});
