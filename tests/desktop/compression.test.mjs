// Compression in the real desktop program under Xvfb: the compression
// worker is served from the embedded asset store, and a download at each
// level goes through the GTK save panel into a smaller file that reads the
// same, with its toast, its report and the level in its suggested name.
// Ten compressions at each level in the real webview all come back whole:
// a worker ended before its result is read loses some of them.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { openFile } from "./support/open-file.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";
import { pressKeys, programWindows, typeText, waitForNewWindow, waitForWindowGone } from "./bridge-x11.mjs";
import { pageTexts, qpdfCheck } from "../node/export/support.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const fixture = join(root, "tests/fixtures/optimize/mixed-content.pdf");
const FIXTURE_PAGES = 3;
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const OPEN_TIMEOUT_MS = 60000;
const COMPRESSIONS_PER_LEVEL = 10;
const LEVELS = [
  { level: "low", title: "Light", workerLevel: "prepress" },
  { level: "medium", title: "Medium", workerLevel: "printer" },
  { level: "high", title: "High", workerLevel: "ebook" },
  { level: "max", title: "Maximum", workerLevel: "screen" },
];

async function element(session, selector) {
  const found = await session.command("POST", "/element", { using: "css selector", value: selector });
  return found[ELEMENT_KEY];
}

const click = async (session, selector) =>
  session.command("POST", `/element/${await element(session, selector)}/click`, {});

// The page's record of the last download: the button's file name, the
// compression toast's text and the last compression report.
const LAST_DOWNLOAD = `
  const toast = [...document.querySelectorAll(".toast")].find((node) => node.querySelector(".toast-title")?.textContent === "Compression");
  const reports = (window.__QUILLSPAN_LAST_ENGINE_REPORTS ?? []).filter((report) => report.source === "background-worker");
  return JSON.stringify({ filename: document.getElementById("save-btn").dataset.filename,
    toast: toast?.querySelector(".toast-body")?.textContent ?? null, reports });`;

describe("compression in the desktop program", { timeout: scaled(300000) }, () => {
  let driver;
  let session;
  let folder;
  let mainWindow;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-compression-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" }));
    mainWindow = programWindows();
    await openFile(session, fixture, {
      pages: FIXTURE_PAGES,
      also: "window.__marramPagesLoading === false",
      timeoutMs: scaled(OPEN_TIMEOUT_MS),
    });
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  for (const [index, { level, title, workerLevel }] of LEVELS.entries()) {
    test(`a download at ${level} is compressed, reported and named with the level`, async () => {
      await click(session, "#dropdown-toggle");
      await click(session, `.compression-option[data-compression="${level}"]`);
      await session.waitFor(
        `return document.querySelector("#save-btn .btn-label").textContent === "Download (${title})"`,
      );
      const target = join(folder, `saved-${level}.pdf`);
      await click(session, "#save-btn");
      const panel = await waitForNewWindow(mainWindow, { timeoutMs: scaled(OPEN_TIMEOUT_MS) });
      pressKeys(panel, "ctrl+a");
      typeText(panel, target);
      pressKeys(panel, "Return");
      await waitForWindowGone(panel);
      await session.waitFor('return document.querySelector("#save-btn .btn-label").textContent === "Downloaded!"', {
        timeoutMs: scaled(OPEN_TIMEOUT_MS),
      });

      const seen = JSON.parse(await session.execute(LAST_DOWNLOAD));
      assert.equal(seen.filename, `mixed-content_${level}.pdf`);
      assert.match(seen.toast ?? "", /^Compressed \d+ KB to \d+ KB \(\d+% smaller\)\.$/);
      assert.equal(seen.reports.length, index + 1);
      const report = seen.reports.at(-1);
      assert.deepEqual(
        [report.source, report.operation, report.compressionLevel, report.status],
        ["background-worker", "compress", workerLevel, "ok"],
      );
      assert.ok(statSync(target).size < statSync(fixture).size, `${level}: ${statSync(target).size} bytes`);
      assert.equal(qpdfCheck(target).status, 0);
      assert.deepEqual(pageTexts(target, FIXTURE_PAGES), pageTexts(fixture, FIXTURE_PAGES));
      await session.execute('document.querySelectorAll(".toast").forEach((toast) => toast.remove())');
      await session.waitFor(
        `return document.querySelector("#save-btn .btn-label").textContent === "Download (${title})"`,
        { timeoutMs: scaled(15000) },
      );
    });
  }

  test(`${COMPRESSIONS_PER_LEVEL} compressions at each level come back whole from the worker`, async () => {
    // Each compression starts its own worker, as a download does; the bytes
    // come back to be judged by qpdf and poppler here.
    const outputs = JSON.parse(
      await session.executeAsync(`
      const { compressPDF } = await import("/js/export/compression.js");
      const { pdfBlob } = await window.generatePDF();
      const outputs = {};
      for (const level of ${JSON.stringify(LEVELS.map(({ level }) => level))}) {
        outputs[level] = [];
        for (let attempt = 0; attempt < ${COMPRESSIONS_PER_LEVEL}; attempt += 1) {
          try {
            const compressed = await compressPDF(pdfBlob, level);
            outputs[level].push({ base64: await window.__QUILLSPAN_TEST__.bytesToBase64(compressed) });
          } catch (error) {
            outputs[level].push({ error: String(error?.message ?? error) });
          }
        }
      }
      return JSON.stringify(outputs);`),
    );
    const inputText = pageTexts(fixture, FIXTURE_PAGES);
    for (const { level } of LEVELS) {
      assert.equal(outputs[level].length, COMPRESSIONS_PER_LEVEL, level);
      const failures = outputs[level].filter((output) => output.error).map((output) => output.error);
      assert.deepEqual(failures, [], `${level}: every compression succeeds`);
      const distinct = new Set(outputs[level].map((output) => output.base64));
      assert.equal(distinct.size, 1, `${level}: the same input gives the same bytes each time`);
      const target = join(folder, `compressed-${level}.pdf`);
      writeFileSync(target, Buffer.from(outputs[level][0].base64, "base64"));
      assert.equal(qpdfCheck(target).status, 0, level);
      assert.deepEqual(pageTexts(target, FIXTURE_PAGES), inputText, level);
    }
  });
});
