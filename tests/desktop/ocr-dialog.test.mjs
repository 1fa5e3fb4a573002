// The OCR dialog in the real desktop program with Tesseract: an image-only
// page (a rendered text page) is recognised; the export holds the lines as
// invisible text over the source's own lines (pdftotext -bbox, by
// intersection over union) and renders as the input does; the same on a
// sideways scan shown upright by /Rotate 90; the copy goes to the clipboard through the host.
// Without Tesseract on the path the dialog does not open.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { LINES, renderPage } from "../fixtures/ocr/make-ocr-fixtures.mjs";
import { openFile } from "./support/open-file.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const { PDFDocument, degrees } = createRequire(import.meta.url)("pdf-lib-plus-encrypt");
const here = dirname(fileURLToPath(import.meta.url));
const SOURCE = join(here, "..", "fixtures", "ocr", "three-lines.pdf");
const PAGE = [612, 396];
const OPEN_TIMEOUT_MS = 60000;
const OCR_TIMEOUT_MS = 90000;
const MIN_LINE_IOU = 0.5;

// An image-only copy of the source page, and a text copy to judge it by.
// Turned, both are stored as a scanner stores a sideways page: content
// drawn a quarter turn anticlockwise on a portrait media box, shown upright
// by /Rotate 90. Answers both paths.
async function scannedPair(folder, name, rotation) {
  const png = readFileSync(renderPage(SOURCE, join(folder, "scan")));
  const [width, height] = PAGE;
  const turned = rotation === 90;
  const place = turned ? { x: height, y: 0, rotate: degrees(90) } : { x: 0, y: 0 };
  const write = async (draw, path) => {
    const doc = await PDFDocument.create();
    const page = doc.addPage(turned ? [height, width] : PAGE);
    await draw(doc, page);
    if (turned) page.setRotation(degrees(90));
    writeFileSync(path, await doc.save());
    return path;
  };
  const scanned = await write(
    async (doc, page) => {
      page.drawImage(await doc.embedPng(png), { ...place, width, height });
    },
    join(folder, `${name}-scan.pdf`),
  );
  const source = await write(
    async (doc, page) => {
      const [text] = await doc.embedPdf(readFileSync(SOURCE));
      page.drawPage(text, { ...place, width, height });
    },
    join(folder, `${name}-text.pdf`),
  );
  return { scanned, source };
}

// poppler's line boxes (words on one baseline), as fractions of the shown page.
function lineBoxes(pdf) {
  const html = execFileSync("pdftotext", ["-bbox", pdf, "-"], { encoding: "utf8" });
  const [, width, height] = html.match(/<page width="([\d.]+)" height="([\d.]+)"/).map(Number);
  const lines = new Map();
  for (const [, x0, y0, x1, y1, word] of html.matchAll(
    /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g,
  )) {
    const key = Math.round(Number(y1) / 4);
    const line = lines.get(key) ?? { words: [], x0: 1, y0: 1, x1: 0, y1: 0 };
    line.words.push(word);
    Object.assign(line, {
      x0: Math.min(line.x0, x0 / width),
      y0: Math.min(line.y0, y0 / height),
      x1: Math.max(line.x1, x1 / width),
      y1: Math.max(line.y1, y1 / height),
    });
    lines.set(key, line);
  }
  return [...lines.values()].map((line) => ({ ...line, text: line.words.join(" ") }));
}

function iou(a, b) {
  const w = Math.max(0, Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0));
  const h = Math.max(0, Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0));
  const area = (r) => (r.x1 - r.x0) * (r.y1 - r.y0);
  return (w * h) / (area(a) + area(b) - w * h);
}

function differentPixels(left, right, folder) {
  for (const [pdf, stem] of [
    [left, "left"],
    [right, "right"],
  ]) {
    execFileSync("pdftoppm", ["-r", "72", "-png", "-singlefile", pdf, join(folder, stem)]);
  }
  const compared = spawnSync(
    "compare",
    ["-metric", "AE", join(folder, "left.png"), join(folder, "right.png"), "null:"],
    { encoding: "utf8" },
  );
  return Number(compared.stderr.trim().split(/\s/)[0]);
}

// Opens the one-page scan and waits for its canvas and the end of loading.
function openScan(session, path) {
  return openFile(session, path, {
    pages: 1,
    selector: "#pdf-container .page canvas",
    also: "window.__marramPagesLoading === false",
    timeoutMs: scaled(OPEN_TIMEOUT_MS),
  });
}

// Runs the dialog on the current page; answers the final status text.
async function recognise(session, { copy = false } = {}) {
  await session.execute(`
    document.getElementById("page-dropdown-btn").click();
    document.getElementById("ocr-btn").click();`);
  await session.waitFor('return getComputedStyle(document.getElementById("ocr-modal")).display === "flex"');
  await session.execute(`
    document.getElementById("ocr-pages").value = "current";
    document.getElementById("ocr-add-layer").checked = true;
    document.getElementById("ocr-copy-text").checked = ${copy};
    document.getElementById("ocr-start").click();`);
  await session.waitFor(
    'const s = document.getElementById("ocr-status"); return !s.hidden && !/^Processing/.test(s.textContent) && document.getElementById("ocr-start").disabled === false',
    { timeoutMs: scaled(OCR_TIMEOUT_MS) },
  );
  return session.execute('return document.getElementById("ocr-status").textContent');
}

async function exported(session, folder, name) {
  const base64 = await session.executeAsync(
    "return window.__QUILLSPAN_TEST__.bytesToBase64((await window.generatePDF()).pdfBlob);",
  );
  const path = join(folder, name);
  writeFileSync(path, Buffer.from(base64, "base64"));
  return path;
}

describe("the OCR dialog in the desktop program", { timeout: scaled(300000) }, () => {
  let driver;
  let session;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-ocr-dialog-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  for (const rotation of [0, 90]) {
    test(`a scanned page shown with /Rotate ${rotation} gets its lines as invisible text over the source's lines`, async () => {
      const { scanned, source } = await scannedPair(folder, `r${rotation}`, rotation);
      await openScan(session, scanned);
      assert.equal(await recognise(session), "Searchable text layer added to pages!");
      // One span per recognised word, each but a line's last closed by a space.
      const layer = await session.execute(
        'return [...document.querySelectorAll(".ocr-text-layer span")].map((s) => s.textContent)',
      );
      assert.deepEqual(
        layer,
        LINES.flatMap((line) => line.split(" ").map((word, k, all) => (k + 1 < all.length ? `${word} ` : word))),
      );

      const output = await exported(session, folder, `r${rotation}-recognised.pdf`);
      const expected = lineBoxes(source);
      const found = lineBoxes(output);
      assert.deepEqual(
        found.map((line) => line.text),
        LINES,
      );
      found.forEach((line, index) => {
        const score = iou(line, expected[index]);
        assert.ok(score >= MIN_LINE_IOU, `line ${index + 1} overlaps the source's by ${score.toFixed(2)}`);
      });
      assert.equal(differentPixels(scanned, output, folder), 0, "the recognised text is invisible");
    });
  }

  test("the copy goes to the clipboard through the host's service", async () => {
    const { scanned } = await scannedPair(folder, "copy", 0);
    await openScan(session, scanned);
    assert.equal(await recognise(session, { copy: true }), "Text extracted and copied to clipboard!");
    const copied = await session.executeAsync("return await window.__QUILLSPAN_HOST__.clipboardManager.readText();");
    assert.equal(copied, `--- Page 1 ---\n${LINES.join("\n")}`);
  });
});

describe("the OCR entry without Tesseract", { timeout: scaled(120000) }, () => {
  test("the dialog does not open and says recognition is not available", async () => {
    // The settings file names an engine that is not there.
    const settings = join(mkdtempSync(join(tmpdir(), "quillspan-no-ocr-")), "settings.json");
    writeFileSync(settings, JSON.stringify({ helpers: { tesseract: "/nonexistent/tesseract" } }));
    const { driver, session } = await startProgram({ env: { QUILLSPAN_SETTINGS: settings } });
    try {
      // OCR is a document tool: enabled once a document is open.
      await openScan(session, SOURCE);
      await session.execute(`
        document.getElementById("page-dropdown-btn").click();
        document.getElementById("ocr-btn").click();`);
      await session.waitFor(
        'return [...document.querySelectorAll(".toast")].some((t) => t.textContent.includes("OCR is not available on this platform"))',
      );
      assert.equal(
        await session.execute('return getComputedStyle(document.getElementById("ocr-modal")).display'),
        "none",
      );
    } finally {
      await driver.stop();
      rmSync(dirname(settings), { recursive: true, force: true });
    }
  });
});
