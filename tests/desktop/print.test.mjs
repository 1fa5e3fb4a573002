// Printing in the real program under Xvfb: Print in the editor opens the
// exported PDF in a document window, whose print shows GTK's print dialog
// for the document's own pages (poppler). "Print to File" is chosen with
// real key presses (xdotool) and the printed file is read back with pdfinfo
// and pdftotext: every page and the typed text box are there. A protected
// document first asks for its password in a host dialog.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { openFile } from "./support/open-file.mjs";
import { startProgram } from "./support/program.mjs";
import { clickNode } from "./support/pointer.mjs";
import { findWindowByName } from "./support/x11.mjs";
import { clientOrigin } from "./thumbnail-pane.mjs";
import { scaled } from "../support/timing.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const markersFile = join(root, "tests/fixtures/export/markers-3-pages.pdf");
const MARKERS = ["EXPORT-MARKER-ONE", "EXPORT-MARKER-TWO", "EXPORT-MARKER-THREE"];
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const TYPED = "Printed text box";
const PASSWORD = "print secret";
const WINDOW_TIMEOUT_MS = 30000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const xdotool = (...args) => execFileSync("xdotool", args, { encoding: "utf8" });

async function element(session, selector) {
  const found = await session.command("POST", "/element", { using: "css selector", value: selector });
  return found[ELEMENT_KEY];
}

// The one visible window named `name`, once it shows (or null after the limit).
async function waitForWindow(name, timeoutMs = scaled(WINDOW_TIMEOUT_MS)) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    try {
      return findWindowByName(name);
    } catch {
      await sleep(200);
    }
  }
  return null;
}

// Waits until `path` exists and its size has stopped changing.
async function waitForFinishedFile(path, timeoutMs = scaled(WINDOW_TIMEOUT_MS)) {
  const until = Date.now() + timeoutMs;
  let last = -1;
  while (Date.now() < until) {
    const size = existsSync(path) ? statSync(path).size : -1;
    if (size > 0 && size === last) return true;
    last = size;
    await sleep(300);
  }
  return false;
}

// Keys into window `id`: focus it first, as there is no window manager to do it.
async function keysInto(id, ...keys) {
  xdotool("windowfocus", "--sync", id);
  await sleep(200);
  for (const key of keys) {
    xdotool("key", "--window", id, key);
    await sleep(150);
  }
}

// The key that closes window `id`. xdotool sends the key's press and then its
// release to the window; on a busy machine the press may close the window
// before the release is sent, which xdotool reports as a BadWindow error:
// the key did its work, which the caller then checks.
async function closingKeyInto(id, key) {
  try {
    await keysInto(id, key);
  } catch (error) {
    if (!/BadWindow/.test(String(error.stderr ?? ""))) throw error;
  }
}

describe("printing in the desktop program", { timeout: scaled(240000) }, () => {
  let driver;
  let session;
  let home;
  let output;
  let origin;
  let mainWindow;

  before(async () => {
    home = mkdtempSync(join(tmpdir(), "quillspan-print-"));
    // GTK's Print to File writes output.pdf into the user's documents folder.
    const documents = join(home, "Documents");
    mkdirSync(documents);
    mkdirSync(join(home, "config"));
    writeFileSync(join(home, "config/user-dirs.dirs"), `XDG_DOCUMENTS_DIR="${documents}"\n`);
    output = join(documents, "output.pdf");
    ({ driver, session } = await startProgram({ home, ready: "typeof window.generatePDF === 'function'" }));
    mainWindow = findWindowByName("Quillspan");
    origin = await clientOrigin(session, mainWindow);
  });

  after(async () => {
    await driver?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  async function openMarkersWithTextBox() {
    await openFile(session, markersFile, {
      pages: 3,
      also: '!document.getElementById("print-mode").disabled',
      timeoutMs: scaled(60000),
    });
    await session.command("POST", `/element/${await element(session, "#insert-dropdown-btn")}/click`, {});
    await session.command("POST", `/element/${await element(session, "#text-mode")}/click`, {});
    await session.waitFor('return document.querySelector(".annotation-text.editing") !== null');
    await session.command("POST", `/element/${await element(session, ".annotation-text.editing")}/value`, {
      text: TYPED,
    });
    await session.waitFor(
      `return [...window.annotations.values()].flat().some((record) => record.text === ${JSON.stringify(TYPED)})`,
    );
  }

  // Print from the Page menu with real clicks: the page opens its window from the user's gesture.
  async function pressPrint() {
    // The document window of an earlier print may cover the editor; no window manager raises it.
    xdotool("windowraise", mainWindow);
    await sleep(200);
    await clickNode(session, origin, "#page-dropdown-btn");
    await session.waitFor('return document.getElementById("print-mode").getBoundingClientRect().height > 0');
    await sleep(300);
    await clickNode(session, origin, "#print-mode");
  }

  async function printToFile() {
    const dialog = await waitForWindow("Print");
    assert.ok(dialog, "the print dialog shows");
    // The printer list has the focus: Down selects Print to File, Return prints.
    await keysInto(dialog, "Down");
    await closingKeyInto(dialog, "Return");
    assert.ok(await waitForFinishedFile(output), `Print to File wrote ${output}`);
  }

  function assertPrintedDocument() {
    const info = execFileSync("pdfinfo", [output], { encoding: "utf8" });
    assert.match(info, /Pages:\s+3\n/, info);
    const text = execFileSync("pdftotext", ["-layout", output, "-"], { encoding: "utf8" });
    for (const marker of MARKERS) assert.ok(text.includes(marker), `${marker} is printed:\n${text}`);
    assert.ok(text.includes(TYPED), `the text box is printed:\n${text}`);
    const pages = Array.from({ length: 3 }, (_, index) =>
      execFileSync("pdftotext", ["-f", String(index + 1), "-l", String(index + 1), output, "-"], { encoding: "utf8" }),
    );
    MARKERS.forEach((marker, index) => assert.ok(pages[index].includes(marker), `page ${index + 1} holds ${marker}`));
  }

  test("Print shows the print dialog for the exported document; Print to File has every page and the text box", async () => {
    await openMarkersWithTextBox();
    await pressPrint();
    await printToFile();
    assertPrintedDocument();
  });

  test("a protected document asks for its password in a host dialog first", async () => {
    rmSync(output, { force: true });
    await session.execute(`document.getElementById("lock-mode").click();
      document.getElementById("pdf-password").value = ${JSON.stringify(PASSWORD)};
      document.getElementById("apply-password").click();`);
    assert.equal(await session.execute("return window.isPasswordProtected"), true);
    await pressPrint();
    const prompt = await waitForWindow("Password Required");
    assert.ok(prompt, "the password dialog shows");
    assert.equal(await waitForWindow("Print", 1000), null, "no print dialog before the password");
    xdotool("windowfocus", "--sync", prompt);
    await sleep(200);
    xdotool("type", "--window", prompt, "--delay", "30", PASSWORD);
    await closingKeyInto(prompt, "Return");
    await printToFile();
    assertPrintedDocument();
    assert.doesNotMatch(driver.output, new RegExp(PASSWORD), "the password is not in the program's output");
  });
});
