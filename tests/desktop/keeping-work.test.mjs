// The real program keeps the user's work: a close request from the window
// manager (a WM_DELETE_WINDOW client message) asks before unsaved edits
// (a text box, or only a value typed into the document's own form) are
// dropped, a killed web process brings the editor back with a plain
// message, a save that cannot be written says so, and a file with more
// pages than the editor can build is refused at once.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  accessSync,
  chmodSync,
  constants,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterEach, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { programWindows, pressKeys, sleep, waitForNewWindow, waitForWindowGone } from "./bridge-x11.mjs";
import { downloadThroughSavePanel } from "./save-panel.mjs";
import { openFile } from "./support/open-file.mjs";
import { webProcesses } from "./support/process-cpu.mjs";
import { startProgram } from "./support/program.mjs";
import { findWindowByName, requestWindowClose } from "./support/x11.mjs";
import { element } from "./thumbnail-pane.mjs";
import { manyPagesDocument } from "../fixtures/documents/many-pages.mjs";
import { FORM_FIELD } from "../fixtures/documents/pdf-builders.mjs";
import { scaled } from "../support/timing.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const markersFile = join(root, "tests/fixtures/export/markers-3-pages.pdf");
const formFile = join(root, "tests/fixtures/documents/form-text-field.pdf");
const FORM_VALUE = "Only a form value";
const FORM_INPUT = `.annotationLayer input[name="${FORM_FIELD.name}"]`;
const OPEN_TIMEOUT_MS = 60000;
const AUTOMATION_END_MS = 2000;
const QUESTION_TIMEOUT_MS = 20000;
const TYPED = "Work that must not be lost";
const LEAVE_QUESTION = "You have unsaved changes. Are you sure you want to leave?";
const BUSY_QUESTION = "Quillspan is busy. Close it anyway and lose your unsaved changes?";
// How long the page stays busy: long enough for the host's question to
// come, be read and be answered while it lasts on a loaded machine (twice
// the 10 s an idle one needs), and fixed, so the wait for its end does not
// grow with the load.
const BUSY_MS = 20000;
// On F8 the page runs one long synchronous script, as a heavy file keeps
// it busy; the key is real input, so the page may ask before unloading.
const BUSY_ON_F8 = `addEventListener("keydown", (event) => {
  if (event.key !== "F8") return;
  const end = Date.now() + ${BUSY_MS};
  while (Date.now() < end);
});`;
const STOPPED_MESSAGE = "The editor stopped unexpectedly and was restarted. Unsaved changes were lost.";
const HAS_RECORD = `return [...window.annotations.values()].flat().some((record) => record.text === ${JSON.stringify(TYPED)})`;

const click = async (session, selector) =>
  session.command("POST", `/element/${await element(session, selector)}/click`, {});

// The program's own process: the child of the driver named quillspan.
function programPid(driver) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "latin1");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const [state, parent] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (name === "quillspan" && Number(parent) === driver.process.pid && state !== "Z") return Number(entry);
    } catch {
      // ended while we looked
    }
  }
  return null;
}

// Whether process `pid` runs (a zombie has ended).
function isAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
    return stat.slice(stat.lastIndexOf(")") + 2).split(" ")[0] !== "Z";
  } catch {
    return false;
  }
}

async function waitForExit(pid, { timeoutMs = 20000 } = {}) {
  const deadline = Date.now() + scaled(timeoutMs);
  while (Date.now() < deadline) {
    if (!isAlive(pid)) return;
    await sleep(100);
  }
  throw new Error(`the program (pid ${pid}) is still running`);
}

// While a WebDriver session automates the page, WebKit answers every
// before-unload question itself with "leave" (as the WebDriver standard
// has it), so the question is never shown. Ending the driver ends the
// session; the program keeps running with its page as it was, and
// stop() still ends it (it stays in the driver's process group).
async function releaseFromDriver(driver) {
  const exited = new Promise((resolve) => driver.process.once("exit", resolve));
  driver.process.kill("SIGKILL");
  await exited;
  driver.sessions.clear();
  // The program sees its automation end once it reads the closed
  // connection, on its main loop; nothing outside shows that moment.
  await sleep(scaled(AUTOMATION_END_MS));
}

// The text a window shows, read from its pixels by Tesseract (a screenshot
// enlarged, so that the dialog's small type reads well).
function windowText(id) {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-shot-"));
  try {
    const shot = join(folder, "window.png");
    execFileSync("import", ["-window", id, "-resize", "300%", shot]);
    return execFileSync("tesseract", [shot, "-", "--psm", "6"], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    })
      .replace(/\s+/g, " ")
      .trim();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Puts a typed text box on page 1: a record the user would lose.
async function addTextBox(session) {
  await click(session, "#insert-dropdown-btn");
  await click(session, "#text-mode");
  await session.waitFor('return document.querySelector(".annotation-text.editing") !== null');
  await session.command("POST", `/element/${await element(session, ".annotation-text.editing")}/value`, {
    text: TYPED,
  });
  await session.waitFor(HAS_RECORD);
}

// Makes sure the page counts as handled with real input (WebKit asks before
// unload only then; the driver's own input may not count): a key travels
// through the X server and the UI process until the page's listener hears it.
async function pressRealKey(session, window) {
  await session.execute(
    "window.__keyHeard = false; addEventListener('keydown', () => { window.__keyHeard = true; }, { once: true });",
  );
  pressKeys(window, "shift");
  await session.waitFor("return window.__keyHeard === true;");
}

describe("the desktop program keeps the user's work", { timeout: scaled(400000) }, () => {
  let running = null;

  afterEach(async () => {
    await running?.driver.stop();
    running = null;
  });

  test("closing with unsaved changes asks; Stay keeps the page and its edits, Leave ends the program", async () => {
    running = await startProgram({ ready: "typeof window.generatePDF === 'function'" });
    const { driver, session } = running;
    await openFile(session, markersFile, { pages: 3, timeoutMs: OPEN_TIMEOUT_MS });
    await addTextBox(session);
    // Leave the box, so that it shows as plain text on the page.
    await session.execute("document.activeElement?.blur()");
    const pid = programPid(driver);
    assert.ok(pid, "the program's process is found");
    const main = findWindowByName("Quillspan");
    assert.ok(windowText(main).includes(TYPED), "the typed text shows on the page");
    // WebKit asks only on a page the user has handled with real input;
    // the driver's own clicks may not count as such. The key travels
    // through the X server and the UI process; the page has counted it as
    // handled once its own listener has heard it.
    await session.execute(
      "window.__keyHeard = false; addEventListener('keydown', () => { window.__keyHeard = true; }, { once: true });",
    );
    pressKeys(main, "shift");
    await session.waitFor("return window.__keyHeard === true;");
    await releaseFromDriver(driver);
    assert.ok(isAlive(pid), "the program runs on without the driver");

    requestWindowClose(main);
    const question = await waitForNewWindow([main], { timeoutMs: QUESTION_TIMEOUT_MS }).catch((error) => {
      throw new Error(`${error.message}; program running: ${isAlive(pid)}, windows: ${programWindows()}`);
    });
    const shown = windowText(question);
    assert.ok(shown.includes(LEAVE_QUESTION), `the question reads: ${shown}`);
    assert.ok(/Stay on Page/.test(shown) && /Leave Page/.test(shown), `both answers are offered: ${shown}`);
    pressKeys(question, "alt+s");
    await waitForWindowGone(question);
    // Still running: the same window, with the page and the typed record on it.
    await sleep(500);
    assert.ok(isAlive(pid));
    assert.deepEqual(programWindows(), [main]);
    assert.ok(windowText(main).includes(TYPED), "the typed text is still on the page");

    requestWindowClose(main);
    const again = await waitForNewWindow([main], { timeoutMs: QUESTION_TIMEOUT_MS });
    pressKeys(again, "alt+l");
    await waitForExit(pid);
  });

  test("closing while the busy page holds unsaved work asks natively; Wait keeps the work, Close Anyway ends the program", async () => {
    running = await startProgram({ ready: "typeof window.generatePDF === 'function'" });
    const { driver, session } = running;
    await openFile(session, markersFile, { pages: 3, timeoutMs: OPEN_TIMEOUT_MS });
    await addTextBox(session);
    await session.execute("document.activeElement?.blur()");
    await session.execute(BUSY_ON_F8);
    const pid = programPid(driver);
    assert.ok(pid, "the program's process is found");
    const main = findWindowByName("Quillspan");
    await releaseFromDriver(driver);

    pressKeys(main, "F8");
    // The key reaches the page before the close request does.
    await sleep(300);
    requestWindowClose(main);
    const question = await waitForNewWindow([main], { timeoutMs: QUESTION_TIMEOUT_MS }).catch((error) => {
      throw new Error(`${error.message}; program running: ${isAlive(pid)}, windows: ${programWindows()}`);
    });
    const shown = windowText(question);
    assert.ok(shown.includes(BUSY_QUESTION), `the host's question reads: ${shown}`);
    assert.ok(/Wait/.test(shown) && /Close Anyway/.test(shown), `both answers are offered: ${shown}`);
    pressKeys(question, "alt+w");
    await waitForWindowGone(question);
    assert.ok(isAlive(pid), "Wait keeps the program running");
    assert.deepEqual(programWindows(), [main]);

    // Once free, the page answers the close request with its own question;
    // Stay keeps the page with the typed record.
    const own = await waitForNewWindow([main], { timeoutMs: BUSY_MS + QUESTION_TIMEOUT_MS });
    assert.ok(windowText(own).includes(LEAVE_QUESTION), "the page asks for itself once it is free");
    pressKeys(own, "alt+s");
    await waitForWindowGone(own);
    await sleep(500);
    assert.ok(isAlive(pid));
    assert.ok(windowText(main).includes(TYPED), "the typed text is still on the page");

    pressKeys(main, "F8");
    await sleep(300);
    requestWindowClose(main);
    const again = await waitForNewWindow([main], { timeoutMs: QUESTION_TIMEOUT_MS });
    assert.ok(windowText(again).includes(BUSY_QUESTION), "the host asks again while the page is busy");
    pressKeys(again, "alt+c");
    await waitForExit(pid);
  });

  test("closing without unsaved changes ends the program at once, without a question", async () => {
    running = await startProgram();
    const { driver } = running;
    const pid = programPid(driver);
    const main = findWindowByName("Quillspan");
    requestWindowClose(main);
    const seen = new Set();
    const deadline = Date.now() + scaled(20000);
    while (programPid(driver) === pid && Date.now() < deadline) {
      for (const id of programWindows()) seen.add(id);
      await sleep(50);
    }
    assert.notEqual(programPid(driver), pid, "the program ended");
    assert.deepEqual(
      [...seen].filter((id) => id !== main),
      [],
      "no question was shown",
    );
  });

  test("a killed web process reloads the editor, which says that it stopped and that unsaved changes were lost", async () => {
    running = await startProgram({ ready: "typeof window.generatePDF === 'function'" });
    const { driver, session } = running;
    await openFile(session, markersFile, { pages: 3, timeoutMs: OPEN_TIMEOUT_MS });
    await addTextBox(session);
    const main = findWindowByName("Quillspan");
    const killed = webProcesses();
    assert.ok(killed.length > 0, "the web process is found");
    // WebDriver ends its session when the page's process dies, so what
    // comes back is read off the window's pixels.
    for (const pid of killed) process.kill(pid, "SIGKILL");

    const deadline = Date.now() + scaled(OPEN_TIMEOUT_MS);
    let shown = "";
    while (
      Date.now() < deadline &&
      !(shown.includes("stopped unexpectedly") && shown.includes("Unsaved changes were lost"))
    ) {
      await sleep(500);
      shown = windowText(main);
    }
    assert.ok(shown.includes(STOPPED_MESSAGE), `the reloaded editor shows the message: ${shown}`);
    assert.ok(!shown.includes(TYPED), "the lost record is not shown as if it were kept");
    const serving = webProcesses();
    assert.ok(serving.length > 0 && serving.every((pid) => !killed.includes(pid)), "a new web process serves the page");
    assert.match(driver.output, /the editor's web process crashed \(1 time in this run\); reloading the editor/);
    assert.ok(programWindows().includes(main), "the same window shows the editor again");
  });

  test("a save into a folder that cannot be written downloads the file and says so", async () => {
    running = await startProgram({ ready: "typeof window.generatePDF === 'function'" });
    const { driver, session } = running;
    await openFile(session, markersFile, { pages: 3, timeoutMs: OPEN_TIMEOUT_MS });
    // A folder of our own made read-only; a process that may write there all
    // the same (root) is given the kernel's read-only /sys instead.
    const folder = mkdtempSync(join(tmpdir(), "quillspan-read-only-"));
    chmodSync(folder, 0o555);
    let writable = true;
    try {
      accessSync(folder, constants.W_OK);
    } catch {
      writable = false;
    }
    const unwritable = writable ? "/sys" : folder;
    try {
      await downloadThroughSavePanel(session, join(unwritable, "kept.pdf"), { timeoutMs: OPEN_TIMEOUT_MS });
      const toast = await session.waitFor(`
        const toast = document.querySelector(".toast.error");
        return toast && [toast.querySelector(".toast-title").textContent, toast.querySelector(".toast-body").textContent];`);
      assert.equal(toast[0], "Save failed");
      assert.equal(
        toast[1],
        '"markers-3-pages.pdf" could not be saved: Failed to write file: Permission denied. ' +
          "It was downloaded to your downloads folder instead.",
      );
      // The file is where the notice says, whole (pdfinfo reads it once
      // the download has finished writing it).
      const downloads = join(driver.home, "Downloads");
      const deadline = Date.now() + scaled(20000);
      let info = "";
      while (Date.now() < deadline && !/Pages:\s+3\b/.test(info)) {
        const name = (() => {
          try {
            return readdirSync(downloads).find((entry) => entry.endsWith(".pdf"));
          } catch {
            return undefined;
          }
        })();
        try {
          info = name
            ? execFileSync("pdfinfo", [join(downloads, name)], {
                encoding: "utf8",
                stdio: ["ignore", "pipe", "ignore"],
              })
            : "";
        } catch {
          info = "";
        }
        if (!/Pages:\s+3\b/.test(info)) await sleep(100);
      }
      assert.match(info, /Pages:\s+3\b/, "the whole file arrived in the downloads folder");
    } finally {
      chmodSync(folder, 0o755);
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test("a 50,000-page file is refused with its page count and leaves the editor usable", async () => {
    running = await startProgram({ ready: "typeof window.generatePDF === 'function'" });
    const { session } = running;
    const folder = mkdtempSync(join(tmpdir(), "quillspan-many-pages-"));
    try {
      const huge = join(folder, "many.pdf");
      writeFileSync(huge, manyPagesDocument(50000));
      // The page's alert goes through the host's message dialog; it is
      // recorded here instead, so the test reads its exact text.
      await session.execute("window.__alerts = []; window.alert = (text) => { window.__alerts.push(String(text)); };");
      await session.execute('document.getElementById("new-file-btn").click()');
      await session.command("POST", `/element/${await element(session, "#file-input")}/value`, { text: huge });
      const alerts = await session.waitFor(
        `return window.__alerts.length > 0 &&
        getComputedStyle(document.getElementById("loading-overlay")).display === "none" && window.__alerts;`,
        { timeoutMs: OPEN_TIMEOUT_MS },
      );
      assert.deepEqual(alerts, [
        "This PDF has 50,000 pages, more than the 5,000 pages Quillspan can open. " +
          "Open a smaller part of it instead.",
      ]);
      await openFile(session, markersFile, { pages: 3, timeoutMs: OPEN_TIMEOUT_MS });
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test("a value typed into the document's own form is work to keep: closing asks, and Stay keeps the value", async () => {
    running = await startProgram({ ready: "typeof window.generatePDF === 'function'" });
    const { driver, session } = running;
    await openFile(session, formFile, { pages: 1, also: `document.querySelector(${JSON.stringify(FORM_INPUT)})` });
    // Emptied without an event, so that only the typed keys can count as the change.
    await session.execute(`document.querySelector(${JSON.stringify(FORM_INPUT)}).value = ""`);
    assert.equal(await session.execute("return window.hasUnsavedChanges"), false);
    await session.command("POST", `/element/${await element(session, FORM_INPUT)}/value`, { text: FORM_VALUE });
    await session.execute("document.activeElement?.blur()");
    assert.equal(
      await session.execute("return window.hasUnsavedChanges"),
      true,
      "the typed value is an unsaved change",
    );
    assert.equal(
      await session.execute('return document.getElementById("undo-btn").disabled'),
      true,
      "the value takes no undo step",
    );
    const pid = programPid(driver);
    const main = findWindowByName("Quillspan");
    await pressRealKey(session, main);
    await releaseFromDriver(driver);

    requestWindowClose(main);
    const question = await waitForNewWindow([main], { timeoutMs: QUESTION_TIMEOUT_MS }).catch((error) => {
      throw new Error(`${error.message}; program running: ${isAlive(pid)}, windows: ${programWindows()}`);
    });
    const shown = windowText(question);
    assert.ok(shown.includes(LEAVE_QUESTION), `the question reads: ${shown}`);
    pressKeys(question, "alt+s");
    await waitForWindowGone(question);
    await sleep(500);
    assert.ok(isAlive(pid), "Stay keeps the program running");
    assert.deepEqual(programWindows(), [main]);
    assert.ok(windowText(main).includes(FORM_VALUE), "the typed value is still in the field");

    requestWindowClose(main);
    pressKeys(await waitForNewWindow([main], { timeoutMs: QUESTION_TIMEOUT_MS }), "alt+l");
    await waitForExit(pid);
  });
});
