// A protected PDF in the real desktop program under Xvfb: the password
// prompt (a wrong password, then the right one), a text box typed on the
// decrypted document, and Download through the GTK save panel into a file
// that qpdf and pdftotext read without a password. A cancelled prompt and
// a damaged /Encrypt dictionary leave the start screen as it was.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";
import { pressKeys, programWindows, typeText, waitForNewWindow, waitForWindowGone } from "./bridge-x11.mjs";
import {
  PAGE_TEXTS,
  USER_PASSWORD,
  protectWithQpdf,
  writePlainDocument,
} from "../fixtures/encryption/make-encrypted-fixtures.mjs";

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const OPEN_TIMEOUT_MS = 60000;
const TYPED = "Box on a protected page";

async function element(session, selector) {
  const found = await session.command("POST", "/element", { using: "css selector", value: selector });
  return found[ELEMENT_KEY];
}
const click = async (session, selector) =>
  session.command("POST", `/element/${await element(session, selector)}/click`, {});
const typeInto = async (session, selector, text) =>
  session.command("POST", `/element/${await element(session, selector)}/value`, { text });

const promptShown = 'return getComputedStyle(document.getElementById("password-prompt")).display !== "none"';
const startScreen = `return getComputedStyle(document.getElementById("dropzone")).display !== "none" &&
  getComputedStyle(document.getElementById("loading-overlay")).display === "none" &&
  !document.querySelector(".container").classList.contains("with-pdf") && window.currentPdf === null`;

// New file, then the path in the file input, as the open panel fills it.
async function choose(session, path) {
  await session.execute('document.getElementById("new-file-btn").click()');
  await typeInto(session, "#file-input", path);
}

describe("a protected document in the desktop program", { timeout: scaled(300000) }, () => {
  let driver;
  let session;
  let folder;
  let protectedPath;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-protected-"));
    const plain = await writePlainDocument(folder);
    protectedPath = protectWithQpdf(plain, folder, { name: "protected", args: ["256", "--"], objectStreams: true });
    ({ driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" }));
    await session.execute("window.__alerts = []; window.alert = (message) => window.__alerts.push(String(message));");
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("a cancelled password prompt leaves the start screen", async () => {
    await choose(session, protectedPath);
    await session.waitFor(promptShown, { timeoutMs: OPEN_TIMEOUT_MS });
    await click(session, "#password-cancel");
    await session.waitFor(startScreen);
    assert.deepEqual(await session.execute("return window.__alerts"), []);
  });

  test("a damaged /Encrypt dictionary is refused with its reason", async () => {
    const damaged = join(folder, "damaged.pdf");
    const text = readFileSync(protectedPath, "latin1");
    const edited = text.replace("/Filter /Standard", "/Filter /Acme.Lock");
    assert.notEqual(edited, text);
    writeFileSync(damaged, edited, "latin1");
    await choose(session, damaged);
    await session.waitFor("return window.__alerts.length === 1", { timeoutMs: OPEN_TIMEOUT_MS });
    assert.deepEqual(await session.execute("return window.__alerts.splice(0)"), [
      "Error processing PDFs: The PDF is protected by the security handler Acme.Lock, which this program cannot open.",
    ]);
    await session.waitFor(startScreen);
  });

  test("opens with its password, takes a text box and downloads protected with that password", async () => {
    await choose(session, protectedPath);
    await session.waitFor(promptShown, { timeoutMs: OPEN_TIMEOUT_MS });
    await typeInto(session, "#pdf-open-password", "not it");
    await click(session, "#password-unlock");
    await session.waitFor(
      'return document.getElementById("password-error").textContent === "Incorrect password. Please try again."',
    );
    await typeInto(session, "#pdf-open-password", USER_PASSWORD);
    await click(session, "#password-unlock");
    await session.waitFor(
      `return document.querySelectorAll("#pdf-container .page").length === 2 &&
      getComputedStyle(document.getElementById("loading-overlay")).display === "none"`,
      { timeoutMs: OPEN_TIMEOUT_MS },
    );

    await click(session, "#insert-dropdown-btn");
    await click(session, "#text-mode");
    await session.waitFor('return document.querySelector(".annotation-text.editing") !== null');
    await typeInto(session, ".annotation-text.editing", TYPED);
    await session.waitFor(
      `return [...window.annotations.values()].flat().some((record) => record.text === ${JSON.stringify(TYPED)})`,
    );

    const target = join(folder, "edited.pdf");
    const known = programWindows();
    await click(session, "#save-btn");
    const panel = await waitForNewWindow(known, { timeoutMs: OPEN_TIMEOUT_MS });
    pressKeys(panel, "ctrl+a");
    typeText(panel, target);
    pressKeys(panel, "Return");
    await waitForWindowGone(panel);
    await session.waitFor('return document.querySelector("#save-btn .btn-label").textContent === "Downloaded!"');

    // The protection the file came with stays: the Lock is on with the password typed.
    assert.equal(
      await session.execute('return document.getElementById("lock-mode").classList.contains("active")'),
      true,
    );
    assert.equal(spawnSync("qpdf", ["--check", `--password=${USER_PASSWORD}`, target]).status, 0);
    const shown = spawnSync("qpdf", ["--show-encryption", `--password=${USER_PASSWORD}`, target], { encoding: "utf8" });
    assert.match(shown.stdout, /^R = 6$/m);
    assert.match(shown.stdout, /Supplied password is user password/);
    assert.notEqual(spawnSync("pdftotext", [target, "-"]).status, 0, "pdftotext reads nothing without the password");
    const text = execFileSync("pdftotext", ["-upw", USER_PASSWORD, target, "-"], { encoding: "utf8" }).replace(
      /\s+/g,
      " ",
    );
    for (const line of [...PAGE_TEXTS, TYPED]) assert.ok(text.includes(line), `pdftotext shows "${line}":\n${text}`);
    assert.deepEqual(await session.execute("return window.__alerts"), []);
  });
});
