// Helpers of the open and render tests: choosing fixture files, waiting for
// the page area, reading page boxes and canvas pixels, and handing the
// page's bytes to the command-line tools that check them.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { longDocument } from "../fixtures/documents/pdf-builders.mjs";

export const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), "../fixtures/documents");
export const fixture = (name) => join(FIXTURES, name);
/** CSS px per PDF point. */
export const CSS_PER_POINT = 96 / 72;

const scratch = mkdtempSync(join(tmpdir(), "quillspan-open-tests-"));
let longPath = null;

/** Path of a 300-page text PDF, built once per test worker. */
export async function longDocumentPath() {
  if (!longPath) {
    longPath = join(scratch, "long-300.pdf");
    writeFileSync(longPath, await longDocument(300));
  }
  return longPath;
}

/** Chooses `paths` through the start screen's file input. */
export async function chooseFiles(page, paths) {
  await page.setInputFiles("#file-input", paths);
}

/** Records every alert, confirm and prompt text and accepts each one. */
export function recordDialogs(page) {
  const messages = [];
  page.on("dialog", async (dialog) => {
    messages.push(dialog.message());
    // A dialog raised as the test ends cannot be accepted any more; its
    // message is still recorded.
    await dialog.accept().catch(() => {});
  });
  return messages;
}

/** Waits until `count` page boxes exist and the loading overlay is hidden. */
export async function waitForPages(page, count) {
  await page.waitForFunction(
    (expected) => {
      const overlay = document.getElementById("loading-overlay");
      return (
        document.querySelectorAll("#pdf-container .page").length === expected &&
        getComputedStyle(overlay).display === "none" &&
        window.__marramPagesLoading === false
      );
    },
    count,
    { timeout: 60_000 },
  );
}

/** The page boxes: numbers, CSS size, render state and canvas bitmap size. */
export function pageBoxes(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#pdf-container .page")].map((box) => {
      const canvas = box.querySelector("canvas");
      return {
        num: Number(box.dataset.pageNum),
        original: Number(box.dataset.originalPage),
        width: parseFloat(box.style.width),
        height: parseFloat(box.style.height),
        state: box.dataset.canvasRenderState,
        bitmap: [canvas.width, canvas.height],
        text: box.querySelector(".textLayer")?.textContent ?? "",
      };
    }),
  );
}

/**
 * The colour [r, g, b] of visible page `num`'s canvas at the fraction
 * (fx, fy) of its width and height.
 */
export function canvasPixel(page, num, fx, fy) {
  return page.evaluate(
    ([n, x, y]) => {
      const canvas = document.querySelector(`#pdf-container .page[data-page-num="${n}"] canvas`);
      // Read through a one-pixel copy, so the page's own canvas is never read back.
      const probe = document.createElement("canvas");
      probe.width = 1;
      probe.height = 1;
      const context = probe.getContext("2d", { willReadFrequently: true });
      context.drawImage(canvas, Math.floor(canvas.width * x), Math.floor(canvas.height * y), 1, 1, 0, 0, 1, 1);
      const pixel = context.getImageData(0, 0, 1, 1).data;
      return [pixel[0], pixel[1], pixel[2]];
    },
    [num, fx, fy],
  );
}

/** True when [r, g, b] is close to `expected`. */
export function near([r, g, b], expected, tolerance = 40) {
  return (
    Math.abs(r - expected[0]) <= tolerance &&
    Math.abs(g - expected[1]) <= tolerance &&
    Math.abs(b - expected[2]) <= tolerance
  );
}

/** Writes bytes the page answered as base64 to a scratch file; answers its path. */
export function writeScratch(name, base64) {
  const path = join(scratch, name);
  writeFileSync(path, Buffer.from(base64, "base64"));
  return path;
}

/** The page's loaded bytes (`window.decryptedPdfData`) as a scratch file. */
export async function loadedBytesFile(page, name) {
  const base64 = await page.evaluate(() => {
    const bytes = window.decryptedPdfData;
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return writeScratch(name, base64);
}

/** Runs a command-line tool and answers its standard output. */
export function tool(command, args) {
  return execFileSync(command, args, { encoding: "utf8" });
}

/** Page sizes in points from pdfinfo: [[width, height], ...]. */
export function pdfinfoPageSizes(path) {
  const output = tool("pdfinfo", ["-f", "1", "-l", "9999", path]);
  return [...output.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/gm)].map((m) => [Number(m[1]), Number(m[2])]);
}

/** The resident size of every renderer process of the browser (the page and its workers), in bytes. */
export async function rendererMemory(browserSession) {
  const { processInfo } = await browserSession.send("SystemInfo.getProcessInfo");
  const sizes = [];
  for (const info of processInfo.filter((entry) => entry.type === "renderer")) {
    try {
      const status = readFileSync(`/proc/${info.id}/status`, "utf8");
      sizes.push(Number(/VmRSS:\s+(\d+)/.exec(status)[1]) * 1024);
    } catch {
      // The process ended meanwhile.
    }
  }
  return sizes;
}
