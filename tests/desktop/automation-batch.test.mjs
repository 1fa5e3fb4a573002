// A batch run in the real desktop program under Xvfb: a workflow with a
// Variables table, a watermark from its rows and a signature runs through
// `generateBatchPDFs`; the program saves "generated_pdfs.zip" in its
// download folder, and qpdf, pdftotext and pdfsig judge every row's file.
// Then an OCR step on a picture page: the run's PDF holds the recognised text.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import JSZip from "jszip";
import { startProgram } from "./support/program.mjs";
import { waitForFile } from "./support/wait-for-file.mjs";
import { scaled } from "../support/timing.mjs";
import { element } from "./thumbnail-pane.mjs";
import { qpdfCheck } from "../node/export/support.mjs";
import { LINES, renderPage } from "../fixtures/ocr/make-ocr-fixtures.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const markersFile = join(root, "tests/fixtures/export/markers-3-pages.pdf");
const ocrSource = join(root, "tests/fixtures/ocr/three-lines.pdf");
const OPEN_TIMEOUT_MS = 60000;
const RUN_TIMEOUT_MS = 120000;

const tool = (command, args) => execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });

describe("a batch run in the desktop program", { timeout: scaled(300000) }, () => {
  let driver;
  let session;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-batch-desktop-"));
    ({ driver, session } = await startProgram({
      ready: "typeof window.__QUILLSPAN_TEST__?.generateBatchPDFs === 'function'",
    }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("rows give their own watermarked, totally signed files in generated_pdfs.zip", async () => {
    const input = await element(session, "#file-input");
    await session.command("POST", `/element/${input}/value`, { text: markersFile });
    await session.waitFor(
      `return document.querySelectorAll("#pdf-container .page").length === 3 &&
      window.previewItems?.length === 3 && getComputedStyle(document.getElementById("loading-overlay")).display === "none";`,
      { timeoutMs: OPEN_TIMEOUT_MS },
    );
    await session.execute(`
      localStorage.setItem("quillspan_signing_name", "Desk Signer");
      window.automationWorkflow = [
        { id: "step_vars", type: "add-variables", config: { csvData: "name\\nAda\\nBo" }, elementIds: [] },
        { id: "step_wm", type: "add-watermark", elementIds: [],
          config: { text: "FOR {{name}}", opacity: 0.3, fontSize: 40, color: "#888888", rotation: 0, pages: "all" } },
        { id: "step_sign", type: "digital-sign", config: { reason: "Desk batch" }, elementIds: [] },
      ];
      window.automationCSVData = { headers: ["name"], rows: [{ name: "Ada" }, { name: "Bo" }] };
      document.getElementById("filename-template").value = "desk_{{name}}.pdf";
      window.__batchResult = null;
      window.__QUILLSPAN_TEST__.generateBatchPDFs().then((ok) => { window.__batchResult = ok; });`);
    await session.waitFor("return window.__batchResult !== null", { timeoutMs: scaled(RUN_TIMEOUT_MS) });
    assert.equal(await session.execute("return window.__batchResult"), true);
    const archive = await waitForFile(join(driver.home, "Downloads", "generated_pdfs.zip"), scaled(RUN_TIMEOUT_MS));
    const zip = await JSZip.loadAsync(archive);
    const names = Object.keys(zip.files).sort();
    assert.deepEqual(names, ["desk_Ada.pdf", "desk_Bo.pdf"]);
    for (const name of names) {
      const path = join(folder, name);
      writeFileSync(path, await zip.files[name].async("nodebuffer"));
      const check = qpdfCheck(path);
      assert.equal(check.status, 0, check.stdout + check.stderr);
      const text = tool("pdftotext", ["-raw", path, "-"]).replace(/\s+/g, "");
      assert.ok(text.includes(`FOR${name.slice(5, -4)}`), text);
      const signature = tool("pdfsig", [path]);
      assert.match(signature, /Total document signed/);
      assert.match(signature, /Signer Certificate Common Name: Desk Signer/);
    }
  });

  test("an OCR step adds the recognised text of a picture page to the run's PDF", async () => {
    // The driver's refresh returns once the reloaded page has loaded; a
    // script run during the unload would fail with "no such frame".
    await session.command("POST", "/refresh", {});
    await session.waitFor(
      "return document.readyState === 'complete' && typeof window.__QUILLSPAN_TEST__?.generateBatchPDFs === 'function'",
      { timeoutMs: OPEN_TIMEOUT_MS },
    );
    const picture = renderPage(ocrSource, join(folder, "scan"));
    const input = await element(session, "#file-input");
    await session.command("POST", `/element/${input}/value`, { text: picture });
    await session.waitFor(
      `return document.querySelectorAll("#pdf-container .page").length === 1 &&
      window.previewItems?.length === 1 && getComputedStyle(document.getElementById("loading-overlay")).display === "none";`,
      { timeoutMs: OPEN_TIMEOUT_MS },
    );
    await session.execute(`
      window.automationWorkflow = [{ id: "step_ocr", type: "ocr", config: { pages: "all" }, elementIds: [] }];
      window.automationCSVData = null;
      document.getElementById("filename-template").value = "recognised.pdf";
      window.__batchResult = null;
      window.__QUILLSPAN_TEST__.generateBatchPDFs().then((ok) => { window.__batchResult = ok; });`);
    await session.waitFor("return window.__batchResult !== null", { timeoutMs: scaled(RUN_TIMEOUT_MS) });
    assert.equal(await session.execute("return window.__batchResult"), true);
    const bytes = await waitForFile(join(driver.home, "Downloads", "recognised.pdf"), scaled(RUN_TIMEOUT_MS));
    const path = join(folder, "recognised.pdf");
    writeFileSync(path, bytes);
    const text = tool("pdftotext", [path, "-"]);
    assert.match(text, new RegExp(LINES[1].split(" ").slice(0, 3).join("\\s+")));
  });
});
