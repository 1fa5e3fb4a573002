// Text recognition in the real desktop program: `is_ocr_available` and
// `perform_ocr` through the page's `invoke`, with Tesseract recognising a page
// rendered from a PDF whose text and word boxes poppler reports independently.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { LINES, renderPage } from "../fixtures/ocr/make-ocr-fixtures.mjs";
import { invokeCommand } from "./support/invoke.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const PDF = join(here, "..", "fixtures", "ocr", "three-lines.pdf");
const TEMP_PREFIX = "quillspan_ocr_";
const MIN_LINE_OVERLAP = 0.6; // intersection over union of a block and its line's words

// poppler's word boxes as fractions of the page, origin top left, grouped by
// line (words on one baseline).
function wordLines(pdf) {
  const html = execFileSync("pdftotext", ["-bbox", pdf, "-"]).toString();
  const [, width, height] = html.match(/<page width="([\d.]+)" height="([\d.]+)"/).map(Number);
  const lines = new Map();
  for (const [, x0, y0, x1, y1, word] of html.matchAll(
    /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g,
  )) {
    const box = { x0: x0 / width, y0: y0 / height, x1: x1 / width, y1: y1 / height, word };
    const key = Math.round(Number(y1));
    lines.set(key, [...(lines.get(key) ?? []), box]);
  }
  return [...lines.values()];
}

function union(boxes) {
  return {
    x0: Math.min(...boxes.map((b) => b.x0)),
    y0: Math.min(...boxes.map((b) => b.y0)),
    x1: Math.max(...boxes.map((b) => b.x1)),
    y1: Math.max(...boxes.map((b) => b.y1)),
  };
}

function overlap(a, b) {
  const w = Math.max(0, Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0));
  const h = Math.max(0, Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0));
  const area = (r) => (r.x1 - r.x0) * (r.y1 - r.y0);
  return (w * h) / (area(a) + area(b) - w * h);
}

describe("text recognition", { timeout: scaled(180000) }, () => {
  let driver;
  let session;
  let folder;
  let temp;
  let png;

  const invoke = (name, args = {}) => invokeCommand(session, name, args);
  const leftovers = () => readdirSync(temp).filter((name) => name.startsWith(TEMP_PREFIX));

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-ocr-"));
    // The program inherits this: its image files go to a folder we can watch.
    temp = join(folder, "tmp");
    mkdirSync(temp);
    process.env.TMPDIR = temp;
    png = renderPage(PDF, join(folder, "page"));
    ({ driver, session } = await startProgram());
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("Tesseract is reported available", async () => {
    assert.deepEqual(await invoke("is_ocr_available"), {
      ok: { available: true, platform: "linux", engine: "tesseract" },
    });
  });

  test("a rendered page gives its lines, placed over poppler's word boxes, and leaves no file", async () => {
    const imageData = readFileSync(png).toString("base64");
    const call = invoke("perform_ocr", { imageData, language: "deu" });
    // The image file exists while Tesseract reads it, and only then.
    let seen = [];
    let settled = false;
    call.finally(() => (settled = true));
    while (!settled && seen.length === 0) {
      seen = leftovers();
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    const { ok: answer, error } = await call;
    assert.equal(error, undefined);
    assert.match(seen[0] ?? "", new RegExp(`^${TEMP_PREFIX}\\d+_\\d+\\.png$`), "the per-call image file was used");
    assert.deepEqual(leftovers(), []);

    assert.deepEqual(Object.keys(answer), ["success", "text_blocks", "full_text", "error"]);
    assert.equal(answer.success, true);
    assert.equal(answer.error, null);
    assert.equal(answer.full_text, LINES.join("\n"));
    const words = wordLines(PDF);
    assert.equal(answer.text_blocks.length, words.length);
    answer.text_blocks.forEach((block, i) => {
      // The line's words follow its three keys, each placed on its own word.
      assert.deepEqual(Object.keys(block), ["text", "confidence", "bounds", "words"]);
      assert.deepEqual(
        block.words.map((word) => word.text),
        words[i].map((w) => w.word),
      );
      block.words.forEach((word, k) => {
        assert.deepEqual(Object.keys(word), ["text", "confidence", "bounds"]);
        const [wx, wy, ww, wh] = word.bounds;
        const wordScore = overlap({ x0: wx, y0: wy, x1: wx + ww, y1: wy + wh }, words[i][k]);
        assert.ok(wordScore > MIN_LINE_OVERLAP, `word ${word.text} overlaps its box by ${wordScore.toFixed(2)}`);
      });
      assert.equal(block.text, words[i].map((w) => w.word).join(" "));
      assert.ok(block.confidence > 0.5 && block.confidence <= 1, `confidence ${block.confidence}`);
      const [x, y, w, h] = block.bounds;
      const score = overlap({ x0: x, y0: y, x1: x + w, y1: y + h }, union(words[i]));
      assert.ok(score > MIN_LINE_OVERLAP, `line ${i} overlaps its words by ${score.toFixed(2)}`);
    });
  });

  test("data that is no image is answered, not recognised; bad base64 rejects", async () => {
    const list = await invoke("perform_ocr", { imageData: Buffer.from("/etc/hostname\n").toString("base64") });
    assert.equal(list.ok.success, false);
    assert.match(list.ok.error, /^The image is not in a format the recognition engine reads/);
    const broken = await invoke("perform_ocr", { imageData: "iVBORw0K=" });
    assert.match(broken.error, /^Failed to decode image: /);
    assert.deepEqual(leftovers(), []);
  });
});
