// Export JPG in the real desktop program under Xvfb: the images are drawn
// by WebKitGTK's canvas, saved as a ZIP through the GTK save panel
// (answered with xdotool), and checked with unzip, identify and compare
// against pdftoppm's rendering of the exported PDF.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { openFile } from "./support/open-file.mjs";
import { startProgram } from "./support/program.mjs";
import { pressKeys, programWindows, typeText, waitForNewWindow, waitForWindowGone } from "./bridge-x11.mjs";
import { scaled } from "../support/timing.mjs";
import { PDFLib } from "../node/export/support.mjs";

const OPEN_TIMEOUT_MS = 60000;
const MIN_PSNR_DB = 30;

const run = (command, args) => execFileSync(command, args, { encoding: "utf8" });

// Three Letter pages, page n with a black block at the n-th of three places
// and a one-line heading.
async function blocksDocument() {
  const doc = await PDFLib.PDFDocument.create();
  const font = await doc.embedFont(PDFLib.StandardFonts.Helvetica);
  for (let n = 1; n <= 3; n++) {
    const page = doc.addPage([612, 792]);
    page.drawText(`Sheet ${n}`, { x: 72, y: 700, size: 24, font });
    page.drawRectangle({ x: 60 + (n - 1) * 170, y: 400, width: 100, height: 100, color: PDFLib.rgb(0, 0, 0) });
  }
  return doc.save();
}

// PSNR in dB of `image` against page `n` of `pdf` as pdftoppm draws it at 150 dpi.
function psnrAgainstPoppler(image, pdf, n, folder) {
  const prefix = join(folder, `poppler-${n}`);
  run("pdftoppm", ["-r", "150", "-f", String(n), "-l", String(n), "-singlefile", "-png", pdf, prefix]);
  const result = spawnSync("compare", ["-metric", "PSNR", image, `${prefix}.png`, "null:"], { encoding: "utf8" });
  const value = result.stderr.trim().split(/\s/)[0];
  return value === "inf" ? Infinity : Number(value);
}

describe("Export JPG in the desktop program", { timeout: scaled(240000) }, () => {
  let driver;
  let session;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-jpg-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("three Letter pages give a ZIP of 1275 x 1650 images close to pdftoppm's, saved through the panel", async () => {
    const letters = join(folder, "letters.pdf");
    writeFileSync(letters, await blocksDocument());
    await openFile(session, letters, {
      pages: 3,
      also: "window.__marramPagesLoading === false",
      timeoutMs: OPEN_TIMEOUT_MS,
    });
    const exported = join(folder, "exported.pdf");
    const base64 = await session.executeAsync(`
      const { pdfBlob } = await window.generatePDF({ skipPassword: true });
      return window.__QUILLSPAN_TEST__.bytesToBase64(pdfBlob);`);
    writeFileSync(exported, Buffer.from(base64, "base64"));

    const target = join(folder, "pages.zip");
    const known = programWindows();
    await session.execute('document.getElementById("jpg-export-btn").click()');
    const panel = await waitForNewWindow(known, { timeoutMs: scaled(OPEN_TIMEOUT_MS) });
    pressKeys(panel, "ctrl+a");
    typeText(panel, target);
    pressKeys(panel, "Return");
    await waitForWindowGone(panel);
    await session.waitFor(
      'return [...document.querySelectorAll(".toast.success .toast-body")].some((body) => body.textContent === "Saved 3 JPG images (ZIP).")',
    );

    assert.equal(existsSync(target), true);
    assert.deepEqual(run("unzip", ["-Z1", target]).trim().split("\n"), [
      "letters_p1.jpg",
      "letters_p2.jpg",
      "letters_p3.jpg",
    ]);
    const images = join(folder, "images");
    run("unzip", ["-q", target, "-d", images]);
    for (let n = 1; n <= 3; n++) {
      const image = join(images, `letters_p${n}.jpg`);
      assert.equal(run("identify", ["-format", "%m %w x %h %Q", image]), "JPEG 1275 x 1650 90");
      const psnr = psnrAgainstPoppler(image, exported, n, folder);
      assert.ok(psnr >= MIN_PSNR_DB, `page ${n}: ${psnr} dB against pdftoppm`);
    }
    assert.equal(readdirSync(images).length, 3);
  });
});
