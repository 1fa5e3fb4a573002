// Protected documents in the editor: opened with their password (asked
// only when the empty user password does not open them), edited and
// downloaded protected with that same password (the Lock turned on by the
// open), while a file that opened without asking downloads plain; merged
// protected files decrypted too; a damaged protection refused before
// anything opens; and the Lock written as revision 6.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { attempt, downloadExport, expectDownloadIdle, qpdfCheck, run } from "./export-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { chooseFiles, fixture, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { typeTextBox } from "./automation-batch-helpers.mjs";
import { installFakeHost } from "./support/fake-host.mjs";
import {
  PAGE_TEXTS,
  PRODUCER,
  USER_PASSWORD,
  XMP_MARK,
  protectWithQpdf,
  writePlainDocument,
} from "../fixtures/encryption/make-encrypted-fixtures.mjs";

test.describe.configure({ timeout: 90_000 });

const folder = mkdtempSync(join(tmpdir(), "quillspan-protected-"));
let plainPath = null;
async function protectedFile(protection, passwords, name) {
  plainPath ??= await writePlainDocument(folder);
  const path = protectWithQpdf(plainPath, folder, protection, passwords);
  return { name, mimeType: "application/pdf", buffer: readFileSync(path) };
}
const AES_WITH_OBJECT_STREAMS = { name: "aes-objstm", args: ["128", "--use-aes=y", "--"], objectStreams: true };
const R6 = { name: "r6", args: ["256", "--"] };

const flat = (text) => text.replace(/\s+/g, " ").trim();

// Records every text the loading overlay shows and whether it was hidden
// while the password prompt was open.
async function watchOverlay(page) {
  await page.evaluate(() => {
    window.__overlay = { messages: [], shownWithPrompt: false };
    const overlay = document.getElementById("loading-overlay");
    const prompt = document.getElementById("password-prompt");
    const look = () => {
      const message = document.getElementById("loading-message").textContent;
      const title = document.getElementById("loading-title").textContent;
      const text = `${title}: ${message}`;
      const shown = overlay.style.display === "block";
      if (shown && window.__overlay.messages.at(-1) !== text) window.__overlay.messages.push(text);
      if (shown && getComputedStyle(prompt).display !== "none") window.__overlay.shownWithPrompt = true;
    };
    new MutationObserver(look).observe(document.body, {
      subtree: true,
      childList: true,
      attributes: true,
      characterData: true,
    });
  });
}

const KEPT_PASSWORD_NOTICE =
  "This document will be saved with the password it was opened with. Click Lock to remove the password.";

// The export opens with `password` alone, as revision 6 with user and owner
// password equal and every permission granted, and not without it.
function expectProtectedWith(path, password) {
  expect(attempt("pdftotext", [path, "-"]).status).not.toBe(0);
  expect(run("qpdf", ["--show-encryption", path])).toMatch(/Incorrect password supplied/);
  const shown = run("qpdf", ["--show-encryption", `--password=${password}`, path]);
  expect(shown).toMatch(/^R = 6$/m);
  expect(shown).toMatch(/Supplied password is owner password/);
  expect(shown).toMatch(/Supplied password is user password/);
  for (const allowed of [
    "extract for accessibility",
    "extract for any purpose",
    "print high resolution",
    "modify anything",
  ])
    expect(shown).toMatch(new RegExp(`^${allowed}: allowed$`, "m"));
  expect(qpdfCheck(path, password).status).toBe(0);
}

test("a protected file opens with its password, takes a text box and downloads protected with it", async ({
  page,
  pageProblems,
}) => {
  await openEditor(page);
  await watchOverlay(page);
  await chooseFiles(page, [await protectedFile(AES_WITH_OBJECT_STREAMS, {}, "report.pdf")]);
  const prompt = page.locator("#password-prompt");
  await expect(prompt).toBeVisible({ timeout: 30_000 });
  await expect(page.locator("#password-prompt-message")).toHaveText(
    '"report.pdf" is password protected. Enter its password to open and edit it.',
  );
  await expect(page.locator("#loading-overlay")).toBeHidden();
  await page.fill("#pdf-open-password", "wrong");
  await page.click("#password-unlock");
  await expect(page.locator("#password-error")).toHaveText("Incorrect password. Please try again.");
  await expect(prompt).toBeVisible();
  await page.fill("#pdf-open-password", USER_PASSWORD);
  await page.click("#password-unlock");
  await waitForPages(page, 2);
  const overlay = await page.evaluate(() => window.__overlay);
  expect(overlay.shownWithPrompt).toBe(false);
  expect(overlay.messages).toContain("Loading Files: Unlocking PDF...");
  expect(await page.evaluate(() => String.fromCharCode(...window.decryptedPdfData.slice(0, 5)))).toBe("%PDF-");
  // The Lock is on with the password typed, and the user is told once.
  await expect(page.locator("#lock-mode")).toHaveClass(/(^| )active( |$)/);
  expect(
    await page.evaluate(() => [window.isPasswordProtected, document.getElementById("pdf-password").value]),
  ).toEqual([true, USER_PASSWORD]);
  await expect(page.locator(".toast .toast-body").filter({ hasText: "password it was opened with" })).toHaveText([
    KEPT_PASSWORD_NOTICE,
  ]);

  await typeTextBox(page, "ADDED-BOX-TEXT", 1);
  const { path } = await downloadExport(page, "report-edited.pdf");
  await expectDownloadIdle(page);
  expectProtectedWith(path, USER_PASSWORD);
  const text = flat(run("pdftotext", ["-upw", USER_PASSWORD, path, "-"]));
  for (const line of PAGE_TEXTS) expect(text).toContain(line);
  expect(text).toContain("ADDED-BOX-TEXT");
  // The document's own producer and XMP packet stay.
  expect(run("pdfinfo", ["-upw", USER_PASSWORD, path])).toMatch(new RegExp(`Producer:\\s+${PRODUCER}\\n`));
  expect(run("pdfinfo", ["-upw", USER_PASSWORD, "-meta", path])).toContain(XMP_MARK);
  // The password is never written to the console.
  expect(pageProblems.join("\n")).not.toContain(USER_PASSWORD);
  expect(pageProblems).toEqual([]);

  // Lock takes the protection off again: the next download is plain.
  await page.click("#lock-mode");
  await expect(page.locator("#lock-mode")).not.toHaveClass(/(^| )active( |$)/);
  const { path: plain } = await downloadExport(page, "report-unlocked.pdf");
  await expectDownloadIdle(page);
  expect(run("qpdf", ["--show-encryption", plain])).toMatch(/File is not encrypted/);
});

test("a redaction box and compression work on a document opened with its password", async ({ page, pageProblems }) => {
  await openEditor(page);
  await chooseFiles(page, [await protectedFile(AES_WITH_OBJECT_STREAMS, {}, "redact.pdf")]);
  await expect(page.locator("#password-prompt")).toBeVisible({ timeout: 30_000 });
  await page.fill("#pdf-open-password", USER_PASSWORD);
  await page.click("#password-unlock");
  await waitForPages(page, 2);
  // Over the first page's line (baseline 700 pt, 14 pt high): base px are points x 96/72.
  await page.evaluate(() => window.blackBoxes.set(1, [{ id: "box-1", x: 80, y: 90, width: 760, height: 40 }]));
  await page.click("#dropdown-toggle");
  await page.click('.compression-option[data-compression="low"]');
  const { path } = await downloadExport(page, "redacted.pdf");
  await expectDownloadIdle(page, "Download (Light)");
  expectProtectedWith(path, USER_PASSWORD);
  const text = flat(run("pdftotext", ["-upw", USER_PASSWORD, path, "-"]));
  expect(text).not.toContain("revenue");
  expect(text).toContain(PAGE_TEXTS[1]);
  // The engines report each run; nothing else may be logged.
  expect(pageProblems.filter((line) => !/\[PDF-ENGINE-REPORT\]|Setting up fake worker/.test(line))).toEqual([]);
});

test("an empty user password opens the file without asking; its export is plain and the Lock stays off", async ({
  page,
  pageProblems,
}) => {
  await openEditor(page);
  await chooseFiles(page, [await protectedFile(R6, { user: "" }, "open.pdf")]);
  await waitForPages(page, 2);
  await expect(page.locator("#password-prompt")).toBeHidden();
  await expect(page.locator("#lock-mode")).not.toHaveClass(/(^| )active( |$)/);
  const { path } = await downloadExport(page, "open-export.pdf");
  await expectDownloadIdle(page);
  expect(run("qpdf", ["--show-encryption", path])).toMatch(/File is not encrypted/);
  expect(await page.locator(".toast").count()).toBe(0);
  expect(pageProblems).toEqual([]);
});

test("opened with its password, the document's Word export stays readable and the notice names the file", async ({
  page,
  pageProblems,
}) => {
  await installFakeHost(page, { save_file_dialog: { result: { success: true, path: "/home/user/chosen.docx" } } });
  await openEditor(page);
  await chooseFiles(page, [await protectedFile(R6, {}, "word.pdf")]);
  await expect(page.locator("#password-prompt")).toBeVisible({ timeout: 30_000 });
  await page.fill("#pdf-open-password", USER_PASSWORD);
  await page.click("#password-unlock");
  await waitForPages(page, 2);
  await page.click("#page-dropdown-btn");
  await page.click("#docx-export-btn");
  await expect(page.locator(".toast.success .toast-body")).toHaveText("Saved chosen.docx", { timeout: 45_000 });
  // The bridge gets the bytes themselves (a byte array or a Blob).
  const docx = await page.evaluate(async () => {
    const call = window.__fakeHostCalls.find((entry) => entry.name === "save_file_dialog");
    const { data } = call.args;
    const bytes = data instanceof Blob ? new Uint8Array(await data.arrayBuffer()) : data;
    return { name: call.args.suggestedName, data: bytes instanceof Uint8Array ? [...bytes] : typeof data };
  });
  expect(docx.name).toBe("word.docx");
  expect(Array.isArray(docx.data)).toBe(true);
  const path = writeScratch(Buffer.from(docx.data), "word.docx");
  expect(run("unzip", ["-p", path, "word/document.xml"])).toContain("revenue figures");
  expect(pageProblems.join("\n")).not.toContain(USER_PASSWORD);
});

test("a damaged /Encrypt dictionary is refused with its reason and nothing opens", async ({ page }) => {
  await openEditor(page);
  const dialogs = recordDialogs(page);
  const file = await protectedFile(R6, {}, "damaged.pdf");
  const edited = file.buffer.toString("latin1").replace(/\/U <[0-9a-f]{96}>/, "/U <00ff>");
  expect(edited).not.toBe(file.buffer.toString("latin1"));
  await chooseFiles(page, [{ ...file, buffer: Buffer.from(edited, "latin1") }]);
  await expect.poll(() => dialogs.length).toBe(1);
  expect(dialogs[0]).toBe(
    "Error processing PDFs: The PDF's encryption dictionary is damaged: /U has 2 bytes, fewer than 48.",
  );
  await expect(page.locator("#loading-overlay")).toBeHidden();
  await expect(page.locator("#password-prompt")).toBeHidden();
  await expect(page.locator("#dropzone")).toBeVisible();
  expect(
    await page.evaluate(() => ({
      currentPdf: window.currentPdf,
      layout: document.querySelector(".container").classList.contains("with-pdf"),
    })),
  ).toEqual({ currentPdf: null, layout: false });
});

test("a protected file merged with a plain one is decrypted with its password", async ({ page, pageProblems }) => {
  await openEditor(page);
  const first = {
    name: "text-2-pages.pdf",
    mimeType: "application/pdf",
    buffer: readFileSync(fixture("text-2-pages.pdf")),
  };
  await chooseFiles(page, [first, await protectedFile(R6, {}, "second.pdf")]);
  await expect(page.locator("#password-prompt-message")).toHaveText(
    '"second.pdf" is password protected. Enter its password to open and edit it.',
    { timeout: 30_000 },
  );
  await page.fill("#pdf-open-password", USER_PASSWORD);
  await page.click("#password-unlock");
  await waitForPages(page, 4);
  await expect(page.locator("#lock-mode")).toHaveClass(/(^| )active( |$)/);
  const { path } = await downloadExport(page, "merged.pdf");
  expectProtectedWith(path, USER_PASSWORD);
  const text = flat(run("pdftotext", ["-upw", USER_PASSWORD, path, "-"]));
  expect(text).toContain("Two page 1 of 2");
  for (const line of PAGE_TEXTS) expect(text).toContain(line);
  expect(pageProblems).toEqual([]);
});

test("Lock writes revision 6 with extension level 8, readable with the password", async ({ page }) => {
  await openEditor(page);
  await chooseFiles(page, [await protectedFile(R6, { user: "" }, "relock.pdf")]);
  await waitForPages(page, 2);
  await page.click("#lock-mode");
  await page.fill("#pdf-password", "new-lock");
  await page.click("#apply-password");
  const { path } = await downloadExport(page, "locked.pdf");
  const shown = run("qpdf", ["--show-encryption", "--password=new-lock", path]);
  expect(shown).toMatch(/^R = 6$/m);
  const json = JSON.parse(run("qpdf", ["--password=new-lock", "--json=2", "--json-key=qpdf", path]));
  const catalog = Object.values(json.qpdf[1]).find((object) => object.value?.["/Type"] === "/Catalog");
  expect(catalog.value["/Extensions"]).toEqual({ "/ADBE": { "/BaseVersion": "/1.7", "/ExtensionLevel": 8 } });
  expect(flat(run("pdftotext", ["-upw", "new-lock", path, "-"]))).toContain(PAGE_TEXTS[0]);
  expect(() => execFileSync("pdftotext", [path, "-"], { stdio: "pipe" })).toThrow();
});

test("opened with its password, an RC4 file that forbids assembly (P = -1028) is saved protected with the same permissions", async ({
  page,
}) => {
  const rc4 = { name: "rc4-no-assembly", args: ["128", "--use-aes=n", "--assemble=n", "--"], weak: true };
  const source = await protectedFile(rc4, {}, "restricted.pdf");
  const sourcePath = join(folder, "restricted-source.pdf");
  writeFileSync(sourcePath, source.buffer);
  expect(run("qpdf", ["--show-encryption", `--password=${USER_PASSWORD}`, sourcePath])).toMatch(/^P = -1028$/m);
  await openEditor(page);
  await chooseFiles(page, [source]);
  await expect(page.locator("#password-prompt")).toBeVisible({ timeout: 30_000 });
  await page.fill("#pdf-open-password", USER_PASSWORD);
  await page.click("#password-unlock");
  await waitForPages(page, 2);
  await typeTextBox(page, "RESTRICTED-BOX", 1);
  const { path } = await downloadExport(page, "restricted-edited.pdf");
  await expectDownloadIdle(page);
  const shown = run("qpdf", ["--show-encryption", `--password=${USER_PASSWORD}`, path]);
  expect(shown).toMatch(/^R = 6$/m);
  expect(shown).toMatch(/^P = -1028$/m);
  expect(shown).toMatch(/^modify document assembly: not allowed$/m);
  expect(run("pdfinfo", ["-upw", USER_PASSWORD, path])).toMatch(/Encrypted:\s+yes/);

  // With Lock turned off and a new password set, the user's own protection grants everything.
  await page.click("#lock-mode");
  await page.click("#lock-mode");
  await page.fill("#pdf-password", "fresh-pass");
  await page.click("#apply-password");
  const { path: fresh } = await downloadExport(page, "restricted-fresh.pdf");
  await expectDownloadIdle(page);
  expect(run("qpdf", ["--show-encryption", "--password=fresh-pass", fresh])).toMatch(/^P = -4$/m);
});
