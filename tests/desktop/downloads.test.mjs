// Where the page's downloads go, in the real program: a batch run started
// by the user's press on Generate asks with the native save panel and
// writes where it says, a cancelled panel writes nothing and says so; a
// download stored without asking (a run started by a script, a plain page
// download) shows a notification with the file's name and folder, a name
// already taken getting a free one that the notification names.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { openFile } from "./support/open-file.mjs";
import { waitForFile } from "./support/wait-for-file.mjs";
import { startProgram } from "./support/program.mjs";
import { element } from "./thumbnail-pane.mjs";
import { pressKeys, programWindows, sleep, typeText, waitForNewWindow, waitForWindowGone } from "./bridge-x11.mjs";
import { scaled } from "../support/timing.mjs";

const TIMEOUT_MS = 30000;
const RUN_TIMEOUT_MS = 120000;
const JSZip = createRequire(import.meta.url)("jszip");
const { PDFDocument } = createRequire(import.meta.url)("pdf-lib-plus-encrypt");

describe("downloads say where they went", { timeout: scaled(180000) }, () => {
  let driver;
  let session;

  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-downloads-"));
    ({ driver, session } = await startProgram({
      windowRect: { width: 1400, height: 900 },
      ready:
        "typeof window.showToast === 'function' && typeof window.__QUILLSPAN_TEST__?.generateBatchPDFs === 'function'",
    }));
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  const download = (name, text) =>
    session.execute(`
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([${JSON.stringify(text)}]));
    link.download = ${JSON.stringify(name)};
    document.body.appendChild(link);
    link.click();
    link.remove();`);

  const notices = () =>
    session.execute(`return [...document.querySelectorAll("#toast-container .toast")].map((toast) =>
    ({ kind: [...toast.classList].filter((c) => c !== "toast").join(" "), text: toast.textContent
    }))`);

  test("a stored download shows its name and folder; a second of the same name names the free one", async () => {
    const folder = join(driver.home, "Downloads");
    await download("batch one.zip", "first");
    await session.waitFor(`return document.querySelectorAll("#toast-container .toast").length === 1`, {
      timeoutMs: scaled(TIMEOUT_MS),
    });
    await download("batch one.zip", "second");
    await session.waitFor(`return document.querySelectorAll("#toast-container .toast").length === 2`, {
      timeoutMs: scaled(TIMEOUT_MS),
    });
    const shown = await notices();
    assert.equal(shown.length, 2);
    const names = ["batch one.zip", "batch one (1).zip"];
    shown.forEach((notice, i) => {
      assert.match(notice.kind, /\bsuccess\b/);
      assert.ok(notice.text.includes("Download saved"), notice.text);
      assert.ok(notice.text.includes(`Saved "${names[i]}" in ${folder}.`), notice.text);
    });
    // The files are where the notifications say, with their own bytes.
    assert.deepEqual(
      names.map((name) => existsSync(join(folder, name)) && readFileSync(join(folder, name), "utf8")),
      ["first", "second"],
    );
  });

  test("Generate pressed by the user asks with the save panel; a cancelled panel writes nothing and says so", async () => {
    const source = join(folder, "one-page.pdf");
    const doc = await PDFDocument.create();
    doc.addPage([612, 792]);
    writeFileSync(source, await doc.save());
    await openFile(session, source, {
      pages: 1,
      also: '!document.getElementById("template-mode").disabled',
      timeoutMs: scaled(60000),
    });
    await session.command("POST", `/element/${await element(session, "#template-mode")}/click`, {});
    await session.waitFor('return document.getElementById("template-sidebar").classList.contains("visible")');
    await session.execute(`
      window.automationWorkflow = [{ id: "step_vars", type: "add-variables", config: { csvData: "name\\nAda\\nBo" }, elementIds: [] }];
      window.automationCSVData = { headers: ["name"], rows: [{ name: "Ada" }, { name: "Bo" }] };
      document.getElementById("filename-template").value = "row_{{name}}.pdf";`);
    const downloads = join(driver.home, "Downloads");
    const before = readdirSync(downloads).sort();
    // Notifications sit in the window's corner, over the sidebar's button.
    const clearNotices = () => session.execute('document.getElementById("toast-container")?.replaceChildren()');
    const pressGenerate = async () => {
      await clearNotices();
      const windows = programWindows();
      await session.command("POST", `/element/${await element(session, "#template-generate-btn")}/click`, {});
      return waitForNewWindow(windows, { timeoutMs: scaled(RUN_TIMEOUT_MS) });
    };

    const target = join(folder, "chosen.zip");
    const panel = await pressGenerate();
    pressKeys(panel, "ctrl+a");
    typeText(panel, target);
    pressKeys(panel, "Return");
    await waitForWindowGone(panel);
    const zip = await JSZip.loadAsync(await waitForFile(target, scaled(RUN_TIMEOUT_MS)));
    assert.deepEqual(Object.keys(zip.files).sort(), ["row_Ada.pdf", "row_Bo.pdf"]);
    assert.deepEqual(readdirSync(downloads).sort(), before, "the asked download also went to the download folder");

    const second = await pressGenerate();
    const shown = 0;
    pressKeys(second, "Escape");
    await waitForWindowGone(second);
    await session.waitFor(`return document.querySelectorAll("#toast-container .toast").length > ${shown}`, {
      timeoutMs: scaled(TIMEOUT_MS),
    });
    const cancelled = (await notices()).at(-1);
    assert.match(cancelled.text, /Download cancelled/);
    assert.ok(
      cancelled.text.includes('"generated_pdfs.zip" was not saved: the save panel was cancelled.'),
      cancelled.text,
    );
    await session.waitFor("return window.isGeneratingBatch !== true", { timeoutMs: scaled(TIMEOUT_MS) });
    await sleep(1000);
    assert.deepEqual(readdirSync(downloads).sort(), before, "a cancelled panel wrote a file");
    assert.deepEqual(readdirSync(folder).sort(), ["chosen.zip", "one-page.pdf"]);

    // Started by a script, not a press: stored unasked, and the notification says where.
    await session.execute(
      "window.__run = null; window.__QUILLSPAN_TEST__.generateBatchPDFs().then((ok) => { window.__run = ok; });",
    );
    await session.waitFor("return window.__run !== null", { timeoutMs: scaled(RUN_TIMEOUT_MS) });
    await waitForFile(join(downloads, "generated_pdfs.zip"), scaled(RUN_TIMEOUT_MS));
    await session.waitFor(
      `return [...document.querySelectorAll("#toast-container .toast")].some((toast) =>
      toast.textContent.includes(${JSON.stringify(`Saved "generated_pdfs.zip" in ${downloads}.`)}))`,
      { timeoutMs: scaled(TIMEOUT_MS) },
    );
  });
});
