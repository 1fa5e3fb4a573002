// Saving in the real program: a large scanned document goes through the
// save panel as bytes (no base64 text of it, one copy in the program) and
// the file written is the export byte for byte; a save that fails twice (the chosen folder cannot
// be written and the downloads folder cannot be used) says that nothing
// was saved, with both reasons, and writes nothing anywhere.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import {
  accessSync,
  chmodSync,
  constants,
  existsSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { pressKeys, programWindows, typeText, waitForNewWindow, waitForWindowGone } from "./bridge-x11.mjs";
import { downloadThroughSavePanel } from "./save-panel.mjs";
import { openFile } from "./support/open-file.mjs";
import { memorySampler, programProcess } from "./support/program-memory.mjs";
import { startProgram } from "./support/program.mjs";
import { element } from "./thumbnail-pane.mjs";
import { largeScanDocument } from "../fixtures/documents/large-scan.mjs";
import { scaled } from "../support/timing.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const markersFile = join(root, "tests/fixtures/export/markers-3-pages.pdf");
const OPEN_TIMEOUT_MS = 120000;
const SCAN_BYTES = 50 * 1048576;

// In the page: what the native save is handed, its kind and the SHA-256 of
// its bytes (base64 text is decoded first), and every label of the button.
const RECORD_SAVE = `
  window.__saveSeen = [];
  window.__labels = [];
  const api = window.DesktopAPI;
  const original = api.saveFileDialog;
  api.saveFileDialog = async (data, ...rest) => {
    const bytes = typeof data === "string" ? Uint8Array.from(atob(data), (c) => c.charCodeAt(0)) : new Uint8Array(await new Blob([data]).arrayBuffer());
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
    window.__saveSeen.push({
      kind: typeof data === "string" ? "text" : data instanceof Blob ? "Blob" : data?.constructor?.name,
      size: bytes.length,
      sha256: [...digest].map((b) => b.toString(16).padStart(2, "0")).join(""),
    });
    return original.call(api, data, ...rest);
  };
  const label = () => document.querySelector("#save-btn .btn-label")?.textContent;
  new MutationObserver(() => window.__labels.push(label())).observe(document.getElementById("save-btn"), {
    childList: true, subtree: true, characterData: true });
  return true;`;

const TOASTS = `return [...document.querySelectorAll("#toast-container .toast")].map((toast) => ({
  kind: [...toast.classList].filter((c) => c !== "toast").join(" "),
  title: toast.querySelector(".toast-title")?.textContent ?? "",
  body: toast.querySelector(".toast-body")?.textContent ?? "" }))`;

// One program and one scratch folder for the tests of the calling suite,
// started before them and removed after: `{running, scratch}` once started.
function programForSuite() {
  const suite = { running: null, scratch: null };
  before(async () => {
    suite.scratch = mkdtempSync(join(tmpdir(), "quillspan-saving-"));
    suite.running = await startProgram({ ready: "typeof window.generatePDF === 'function'" });
  });
  after(async () => {
    await suite.running?.driver.stop();
    if (suite.scratch) rmSync(suite.scratch, { recursive: true, force: true });
  });
  return suite;
}

describe("saving through the save panel", { timeout: scaled(420000) }, () => {
  const suite = programForSuite();

  test("a 50 MB scan is saved as bytes, and the file written is the export's bytes", async () => {
    const { running, scratch } = suite;
    const { session } = running;
    const { bytes, pages } = await largeScanDocument(SCAN_BYTES);
    const input = join(scratch, "scan.pdf");
    writeFileSync(input, bytes);
    await openFile(session, input, { pages, timeoutMs: OPEN_TIMEOUT_MS });
    await session.execute(RECORD_SAVE);
    const target = join(scratch, "saved-scan.pdf");
    const stopSampling = memorySampler([programProcess()]);
    await downloadThroughSavePanel(session, target, { timeoutMs: OPEN_TIMEOUT_MS });
    const [growth] = stopSampling();
    const [seen] = await session.execute("return window.__saveSeen");
    assert.equal(seen.kind, "Uint8Array", "the export's bytes go to the host as they are");
    assert.ok(seen.size >= SCAN_BYTES, `the export holds the whole scan (${seen.size} bytes)`);
    const written = readFileSync(target);
    assert.equal(written.length, seen.size);
    assert.equal(createHash("sha256").update(written).digest("hex"), seen.sha256);
    // The program holds the bytes once on their way to the file: a request
    // body read into it, or a text copy, would be two or more.
    assert.ok(
      growth < 2 * seen.size,
      `the program grew by ${(growth / 1048576).toFixed(1)} MB for a ${(seen.size / 1048576).toFixed(1)} MB file`,
    );
  });
});

// A program of its own: this case must not depend on the state a 50 MB
// document leaves behind in the one above.
describe("a save that fails twice", { timeout: scaled(420000) }, () => {
  const suite = programForSuite();

  test("says nothing was saved, with both reasons, and writes nothing", async () => {
    const { running, scratch } = suite;
    const { driver, session } = running;
    await openFile(session, markersFile, { pages: 3, timeoutMs: OPEN_TIMEOUT_MS });
    await session.execute(RECORD_SAVE);
    // The downloads folder is a file; the chosen folder is one of our own
    // made read-only, or for a process that may write there all the same
    // (root) the kernel's read-only /sys.
    const downloads = join(driver.home, "Downloads");
    rmSync(downloads, { recursive: true, force: true });
    writeFileSync(downloads, "not a folder\n");
    const made = mkdtempSync(join(scratch, "read-only-"));
    chmodSync(made, 0o555);
    let writable = true;
    try {
      accessSync(made, constants.W_OK);
    } catch {
      writable = false;
    }
    const unwritable = writable ? "/sys" : made;
    const target = join(unwritable, "kept.pdf");

    const known = programWindows();
    await session.command("POST", `/element/${await element(session, "#save-btn")}/click`, {});
    const panel = await waitForNewWindow(known, { timeoutMs: OPEN_TIMEOUT_MS });
    pressKeys(panel, "ctrl+a");
    typeText(panel, target);
    pressKeys(panel, "Return");
    await waitForWindowGone(panel);
    const toasts = await session.waitFor(
      `${TOASTS.replace("return ", "const all = ")}; return all.length ? all : null;`,
      {
        timeoutMs: OPEN_TIMEOUT_MS,
      },
    );
    await session.waitFor(
      'return document.querySelector("#save-btn .btn-label")?.textContent === "Download" && !document.getElementById("save-btn").disabled',
      { timeoutMs: OPEN_TIMEOUT_MS },
    );
    assert.deepEqual(toasts, [
      {
        kind: "error",
        title: "Save failed",
        body:
          '"markers-3-pages.pdf" was not saved: Failed to write file: Permission denied. ' +
          `The download in its place failed too: the downloads folder ${downloads} cannot be used: Not a directory.`,
      },
    ]);
    assert.deepEqual(await session.execute(TOASTS), toasts, "no second notice follows");
    const labels = await session.execute("return window.__labels");
    assert.ok(!labels.includes("Downloaded!"), `the button never says Downloaded!: ${labels.join(" / ")}`);
    assert.equal(existsSync(target), false, "nothing is written where the panel pointed");
    assert.equal(readFileSync(downloads, "utf8"), "not a folder\n", "nor in place of the downloads folder");
  });
});
