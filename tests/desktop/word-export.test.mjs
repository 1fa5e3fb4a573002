// Export Word in the real desktop program under Xvfb: the .docx goes
// through the GTK save panel (answered with xdotool) into the chosen file,
// which `file` knows as a Word document and python3-docx reads.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { openFile } from "./support/open-file.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";
import { pressKeys, programWindows, typeText, waitForNewWindow, waitForWindowGone } from "./bridge-x11.mjs";
import { MARKERS } from "../fixtures/export/make-export-fixtures.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const markersFile = join(root, "tests/fixtures/export/markers-3-pages.pdf");
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const OPEN_TIMEOUT_MS = 60000;

describe("Export Word in the desktop program", { timeout: scaled(240000) }, () => {
  let driver;
  let session;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-word-"));
    ({ driver, session } = await startProgram({ ready: "typeof window.generatePDF === 'function'" }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("saves a Word 2007+ file holding the pages' text through the GTK save panel", async () => {
    const known = programWindows();
    await openFile(session, markersFile, {
      pages: 3,
      also: "window.__marramPagesLoading === false",
      timeoutMs: OPEN_TIMEOUT_MS,
    });
    await session.execute('document.getElementById("page-dropdown-btn").click()');
    const button = (await session.command("POST", "/element", { using: "css selector", value: "#docx-export-btn" }))[
      ELEMENT_KEY
    ];
    await session.command("POST", `/element/${button}/click`, {});
    const panel = await waitForNewWindow(known, { timeoutMs: OPEN_TIMEOUT_MS });
    const target = join(folder, "markers.docx");
    pressKeys(panel, "ctrl+a");
    typeText(panel, target);
    pressKeys(panel, "Return");
    await waitForWindowGone(panel);
    // The notice names the file the panel wrote, not the name it suggested.
    await session.waitFor(
      'return [...document.querySelectorAll(".toast.success .toast-body")].some((node) => node.textContent === "Saved markers.docx")',
      { timeoutMs: OPEN_TIMEOUT_MS },
    );

    assert.match(execFileSync("file", [target], { encoding: "utf8" }), /Microsoft Word 2007\+/);
    const text = execFileSync(
      "/usr/bin/python3",
      ["-c", "import docx, sys\nprint('\\n'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))", target],
      { encoding: "utf8" },
    );
    for (const marker of MARKERS) assert.ok(text.includes(marker), `${marker} in ${JSON.stringify(text)}`);
  });
});
