// Text in eight scripts in the real desktop program under Xvfb: a box made
// with the Text button and typed into through WebDriver is exported with
// every word readable by pdftotext, left to right in the order of the
// webview's own character boxes, each face embedded once as a subset.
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
const WORDS = ["Hello", "Ελληνικά", "日本語", "한국어", "עברית", "العربية", "ไทย", "नमस्ते"];
const TYPED = WORDS.join(" ");
const POINTS_PER_PX = 72 / 96;
const RIGHT_TO_LEFT = /[\u0590-\u06ff]/u;

async function element(session, selector) {
  const found = await session.command("POST", "/element", { using: "css selector", value: selector });
  return found[ELEMENT_KEY];
}

const click = async (session, selector) =>
  session.command("POST", `/element/${await element(session, selector)}/click`, {});

const utf8 = (command, args) => execFileSync(command, args, { encoding: "utf8" });

describe("text in many scripts in the desktop program", { timeout: scaled(180000) }, () => {
  let driver;
  let session;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-text-scripts-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("a typed box in eight scripts exports every word in the webview's order, one subset per face", async () => {
    await openFile(session, markersFile, { pages: 3, timeoutMs: OPEN_TIMEOUT_MS });

    await click(session, "#insert-dropdown-btn");
    await click(session, "#text-mode");
    await session.waitFor('return document.querySelector(".annotation-text.editing") !== null');
    await session.command("POST", `/element/${await element(session, ".annotation-text.editing")}/value`, {
      text: TYPED,
    });
    await session.waitFor(
      `return [...window.annotations.values()].flat().some((record) => record.text === ${JSON.stringify(TYPED)})`,
    );

    // Where the webview shows each word: the box's text laid out in a block
    // with its computed font and width over the same place.
    const shown = await session.execute(`
      const words = ${JSON.stringify(WORDS)};
      const area = document.querySelector(".annotation-text");
      const style = getComputedStyle(area);
      const copy = document.createElement("div");
      for (const name of ["fontFamily", "fontSize", "fontWeight", "fontStyle", "lineHeight", "whiteSpace", "letterSpacing"]) copy.style[name] = style[name];
      Object.assign(copy.style, { position: "absolute", left: area.style.left, top: area.style.top, width: area.clientWidth + "px", padding: style.padding });
      copy.textContent = area.value;
      area.parentElement.appendChild(copy);
      const pageLeft = area.parentElement.getBoundingClientRect().left;
      const range = document.createRange();
      // A word's place: the median left edge of its characters' boxes (the
      // webview gives the first character after a change of direction the
      // box of the whole right-to-left run).
      const lefts = words.map((word) => {
        const start = area.value.indexOf(word);
        const edges = [];
        for (let index = start; index < start + word.length; index++) {
          range.setStart(copy.firstChild, index);
          range.setEnd(copy.firstChild, index + 1);
          edges.push(range.getBoundingClientRect().left);
        }
        edges.sort((a, b) => a - b);
        return (edges[Math.floor(edges.length / 2)] - pageLeft) / window.currentZoom;
      });
      copy.remove();
      const record = [...window.annotations.values()].flat().at(-1);
      return { lefts, y: record.y, height: record.height };`);
    const shownOrder = WORDS.map((word, index) => [word, shown.lefts[index]])
      .sort((a, b) => a[1] - b[1])
      .map(([word]) => word);
    assert.deepEqual(shownOrder, ["Hello", "Ελληνικά", "日本語", "한국어", "العربية", "עברית", "ไทย", "नमस्ते"]);

    const base64 = await session.executeAsync(`
      const { pdfBlob } = await window.generatePDF();
      return window.__QUILLSPAN_TEST__.bytesToBase64(pdfBlob);`);
    const target = join(folder, "scripts.pdf");
    writeFileSync(target, Buffer.from(base64, "base64"));

    const read = utf8("pdftotext", ["-f", "1", "-l", "1", target, "-"]);
    for (const word of WORDS) assert.ok(read.includes(word), `${word} in:\n${read}`);
    const top = shown.y * POINTS_PER_PX;
    const bottom = top + shown.height * POINTS_PER_PX;
    const words = [
      ...utf8("pdftotext", ["-bbox", "-f", "1", "-l", "1", target, "-"]).matchAll(
        /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)<\/word>/g,
      ),
    ]
      .map((match) => ({ x: Number(match[1]), middle: (Number(match[2]) + Number(match[3])) / 2, text: match[4] }))
      .filter((word) => word.middle >= top && word.middle <= bottom)
      .sort((a, b) => a.x - b.x)
      .map(({ text }) => (RIGHT_TO_LEFT.test(text) ? [...text].reverse().join("") : text));
    assert.deepEqual(words, shownOrder);

    // The fixture's own text is in a standard font that is not embedded.
    const faces = utf8("pdffonts", [target])
      .split("\n")
      .slice(2)
      .filter((line) => line.trim())
      .map((line) => line.trim().split(/\s+/))
      .filter((parts) => parts.at(-5) === "yes");
    const names = faces.map((parts) => parts[0]);
    assert.deepEqual(names.map((name) => name.replace(/^[A-Z]{6}\+/, "")).sort(), [
      "LiberationSans",
      "NotoSansArabic-Regular",
      "NotoSansDevanagari-Regular",
      "NotoSansHebrew-Regular",
      "NotoSansKR-Regular",
      "NotoSansSC-Regular",
      "NotoSansThai-Regular",
    ]);
    assert.ok(
      names.every((name) => /^[A-Z]{6}\+/.test(name)),
      names.join(" "),
    );
  });
});
