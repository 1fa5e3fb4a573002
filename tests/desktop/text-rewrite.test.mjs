// The text-rewrite worker in the real desktop program under Xvfb: served
// from the embedded asset store, it loads its engine bundle in WebKit and
// removes a term queued through the personal-data dialog from the export
// (taken from the export pipeline as bytes, without the save panel).
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";
import { MARKERS } from "../fixtures/export/make-export-fixtures.mjs";
import { pageTexts, writeScratch } from "../node/export/support.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const markersFile = join(root, "tests/fixtures/export/markers-3-pages.pdf");
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const OPEN_TIMEOUT_MS = 60000;

async function element(session, selector) {
  const found = await session.command("POST", "/element", { using: "css selector", value: selector });
  return found[ELEMENT_KEY];
}

const click = async (session, selector) =>
  session.command("POST", `/element/${await element(session, selector)}/click`, {});

describe("text rewrite in the desktop program", { timeout: scaled(240000) }, () => {
  let driver;
  let session;

  before(async () => {
    ({ driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" }));
    await session.execute('document.getElementById("new-file-btn").click()');
    const input = await element(session, "#file-input");
    await session.command("POST", `/element/${input}/value`, { text: markersFile });
    await session.waitFor(
      `return document.querySelectorAll('#pdf-container .page .textLayer[data-ready="true"]').length === 3
      && window.__marramPagesLoading === false;`,
      { timeoutMs: scaled(OPEN_TIMEOUT_MS) },
    );
  });

  after(async () => {
    await driver?.stop();
  });

  test("an empty request answers the engine report, then the no-text error", async () => {
    const answers = await session.executeAsync(`
      const worker = window.__QUILLSPAN_TEST__.getPdfWorker();
      return await new Promise((resolve) => {
        const seen = [];
        const listen = (event) => {
          if (typeof event.data?.type !== "string") return;
          seen.push(event.data.type === "engineReport" ? { type: "engineReport", status: event.data.report.status } : event.data);
          if (event.data.type === "error" || event.data.type === "success") {
            worker.removeEventListener("message", listen);
            resolve(seen);
          }
        };
        worker.addEventListener("message", listen);
        worker.postMessage({ type: "redact" });
      });`);
    assert.deepEqual(answers, [
      { type: "engineReport", status: "error" },
      { type: "error", message: "Error: No valid text to redact provided." },
    ]);
  });

  test("a term queued in the personal-data dialog is removed from the export", async () => {
    await click(session, "#markup-dropdown-btn");
    await click(session, "#pii-redact-mode");
    await session.execute(
      `
      document.querySelectorAll("#pii-redact-category-grid input").forEach((box) => { box.checked = false; });
      document.getElementById("pii-redact-custom").value = arguments[0];`,
      [MARKERS[1]],
    );
    await click(session, "#pii-redact-scan");
    await session.waitFor('return document.getElementById("pii-redact-status").textContent.startsWith("Found 1 ")', {
      timeoutMs: scaled(30000),
    });
    await click(session, "#pii-redact-apply");
    await click(session, "#pii-redact-apply");
    const base64 = await session.executeAsync(`
      const { pdfBlob } = await window.generatePDF();
      return window.__QUILLSPAN_TEST__.bytesToBase64(new Uint8Array(await pdfBlob.arrayBuffer()));`);
    const path = writeScratch(Buffer.from(base64, "base64"), "desktop-text-rewrite.pdf");
    const texts = pageTexts(path, 3);
    assert.equal(texts[0], MARKERS[0]);
    assert.ok(!texts[1].includes(MARKERS[1]), texts[1]);
    assert.equal(texts[2], MARKERS[2]);
  });
});
