// The road around the export: the download menu, the native save through
// a fake desktop host (saved, cancelled, failed, failed twice), the bytes
// handed to the bridge as bytes, base64 for the page's other uses,
// exports that must fail and write nothing, flattening, and what the page
// publishes on window.
import { test, expect } from "./support/fixtures.mjs";
import { installFakeHost, hostCalls } from "./support/fake-host.mjs";
import { chooseFiles, fixture, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { OPEN_PASSWORD } from "../fixtures/documents/make-documents.mjs";
import {
  arrangePages,
  attempt,
  downloadExport,
  expectDownloadIdle,
  exportFixture,
  openDocument,
  qpdfCheck,
  qpdfFieldValues,
} from "./export-helpers.mjs";
import { readFileSync } from "node:fs";

test.describe.configure({ timeout: 90_000 });

const MARKERS_FILE = exportFixture("markers-3-pages.pdf");

test.describe("the download menu", () => {
  test("offers the five compression levels; opens and closes", async ({ page, pageProblems }) => {
    await openDocument(page, MARKERS_FILE, 3);
    const toggle = page.locator("#dropdown-toggle");
    const menu = page.locator("#dropdown-menu");
    await toggle.click();
    await expect(menu).toBeVisible();
    await expect(toggle).toHaveAttribute("aria-expanded", "true");
    const shown = await page
      .locator(".compression-option:visible")
      .evaluateAll((nodes) => nodes.map((n) => n.dataset.compression));
    expect(shown).toEqual(["none", "low", "medium", "high", "max"]);
    await page.click("#pdf-container");
    await expect(menu).toBeHidden();
    await expect(toggle).toHaveAttribute("aria-expanded", "false");

    await toggle.click();
    await page.click('.compression-option[data-compression="none"]');
    await expect(menu).toBeHidden();
    await expect(page.locator("#save-btn .btn-label")).toHaveText("Download (Original Quality)");
    await expect(page.locator("#save-btn")).toHaveAttribute("data-filename", "markers-3-pages.pdf");
    expect(pageProblems).toEqual([]);
  });
});

test.describe("the native save", () => {
  const saved = { success: true, path: "/home/user/markers-3-pages.pdf" };

  test("sends the file's bytes as bytes with its name and filter, and shows no compression notice", async ({
    page,
    pageProblems,
  }) => {
    await installFakeHost(page, { save_file_dialog: { result: saved } });
    await openDocument(page, MARKERS_FILE, 3);
    await arrangePages(page, [1, 2, 3]);
    await page.click("#save-btn");
    await expect(page.locator("#save-btn .btn-label")).toHaveText("Downloaded!");
    await expectDownloadIdle(page);
    const calls = (await hostCalls(page)).filter((call) => call.name === "save_file_dialog");
    expect(calls).toHaveLength(1);
    const { data, ...rest } = calls[0].args;
    expect(rest).toEqual({ suggestedName: "markers-3-pages.pdf", filterName: "PDF Files", extensions: ["pdf"] });
    // No text copy: the bridge gets the bytes (a byte array or a Blob).
    const sent = await page.evaluate(async () => {
      const call = window.__fakeHostCalls.find((entry) => entry.name === "save_file_dialog");
      const data = call.args.data;
      if (data instanceof Uint8Array) return [...data];
      return data instanceof Blob ? [...new Uint8Array(await data.arrayBuffer())] : typeof data;
    });
    expect(Buffer.from(sent).equals(readFileSync(MARKERS_FILE))).toBe(true);
    expect(await page.locator(".toast").count()).toBe(0);
    expect(pageProblems).toEqual([]);
  });

  test("a cancelled panel gives the button back at once", async ({ page, pageProblems }) => {
    await installFakeHost(page, { save_file_dialog: { result: { success: false, path: "" } } });
    await openDocument(page, MARKERS_FILE, 3);
    await arrangePages(page, [1, 2, 3]);
    const outcome = await page.evaluate(() =>
      window.nativeSaveOrDownload(new Uint8Array([37, 80]), "a.pdf", "PDF Files", ["pdf"]),
    );
    expect(outcome).toEqual({ saved: false, cancelled: true });
    await page.click("#save-btn");
    await expectDownloadIdle(page);
    expect(await page.locator(".toast").count()).toBe(0);
    expect(pageProblems).toEqual([]);
  });

  // The desktop host's word on a download, as the program sends it.
  const settleDownload = (page, url, report) =>
    page.evaluate(
      ([address, detail]) =>
        window.dispatchEvent(
          new CustomEvent("quillspan-download-settled", { cancelable: true, detail: { url: address, ...detail } }),
        ),
      [url, report],
    );

  test("a failing native save falls back to a browser download", async ({ page, pageProblems }) => {
    await installFakeHost(page, { save_file_dialog: { error: "Failed to write file: Permission denied" } });
    await openDocument(page, MARKERS_FILE, 3);
    await arrangePages(page, [1, 2, 3]);
    page.once("download", (download) =>
      settleDownload(page, download.url(), { written: true, path: "/home/user/Downloads/x.pdf", reason: "" }),
    );
    const { path } = await downloadExport(page);
    expect(attempt("cmp", [MARKERS_FILE, path]).status).toBe(0);
    // The user is told: the host's error, the file and where it went instead.
    const toast = page.locator(".toast.error");
    await expect(toast).toHaveCount(1);
    await expect(toast.locator(".toast-title")).toHaveText("Save failed");
    await expect(toast.locator(".toast-body")).toHaveText(
      '"markers-3-pages.pdf" could not be saved: Failed to write file: Permission denied. It was downloaded to your downloads folder instead.',
    );
    expect(pageProblems.filter((line) => !/native save failed/.test(line))).toEqual([]);
  });

  test("a download that fails too is not reported as downloaded: both reasons, no Downloaded!", async ({
    page,
    pageProblems,
  }) => {
    await installFakeHost(page, { save_file_dialog: { error: "Failed to write file: Permission denied" } });
    await openDocument(page, MARKERS_FILE, 3);
    await arrangePages(page, [1, 2, 3]);
    const labels = [];
    await page.exposeFunction("__recordLabel", (text) => labels.push(text));
    await page.evaluate(() => {
      const label = () => document.querySelector("#save-btn .btn-label")?.textContent;
      new MutationObserver(() => window.__recordLabel(label())).observe(document.getElementById("save-btn"), {
        childList: true,
        subtree: true,
        characterData: true,
      });
    });
    const reason = "the downloads folder /home/user/Downloads cannot be used: Not a directory";
    page.once("download", (download) => settleDownload(page, download.url(), { written: false, path: "", reason }));
    await page.click("#save-btn");
    const toast = page.locator(".toast.error");
    await expect(toast).toHaveCount(1);
    await expect(toast.locator(".toast-title")).toHaveText("Save failed");
    await expect(toast.locator(".toast-body")).toHaveText(
      `"markers-3-pages.pdf" was not saved: Failed to write file: Permission denied. The download in its place failed too: ${reason}.`,
    );
    await expectDownloadIdle(page);
    expect(labels).not.toContain("Downloaded!");
    const outcome = await page.evaluate(() => {
      const done = window.nativeSaveOrDownload(new Uint8Array([37, 80]), "b.pdf", "PDF Files", ["pdf"]);
      // No word from the host for this one: the notice says so once the wait ends.
      return Promise.race([done, new Promise((resolve) => setTimeout(() => resolve("waiting"), 500))]);
    });
    expect(outcome).toBe("waiting");
    expect(pageProblems.filter((line) => !/native save failed/.test(line))).toEqual([]);
  });

  test("base64 of every byte length and kind of input is standard and canonical, by either encoder", async ({
    page,
  }) => {
    await page.goto("/index.html");
    await page.waitForFunction(() => typeof window.__QUILLSPAN_TEST__?.bytesToBase64 === "function");
    const sizes = [0, 1, 2, 3, 4, 255, 65536 * 3 + 1];
    const kinds = ["bytes", "buffer", "blob", "view", "array"];
    // The engine's own encoder where it has one, and the data-URL read of a Blob without it.
    for (const encoder of ["native", "reader"]) {
      const answers = await page.evaluate(
        async ([lengths, inputKinds, withoutNative]) => {
          const native = Uint8Array.prototype.toBase64;
          if (withoutNative) delete Uint8Array.prototype.toBase64;
          try {
            const results = [];
            for (const length of lengths) {
              const bytes = new Uint8Array(length).map((_, index) => (index * 151 + 7) % 256);
              // A view into the middle of a larger buffer, to catch an encoder that reads the whole buffer.
              const padded = new Uint8Array(length + 8).fill(0xee);
              padded.set(bytes, 3);
              const inputs = {
                bytes,
                buffer: bytes.buffer,
                blob: new Blob([bytes]),
                view: padded.subarray(3, 3 + length),
                array: Array.from(bytes),
              };
              for (const kind of inputKinds) results.push(await window.__QUILLSPAN_TEST__.bytesToBase64(inputs[kind]));
            }
            return { results, hadNative: typeof native === "function" };
          } finally {
            if (withoutNative && native) Uint8Array.prototype.toBase64 = native;
          }
        },
        [sizes, kinds, encoder === "reader"],
      );
      if (encoder === "native") expect(answers.hadNative, "the page's engine encodes byte arrays itself").toBe(true);
      sizes.forEach((length, index) => {
        const expected = Buffer.from(new Uint8Array(length).map((_, i) => (i * 151 + 7) % 256)).toString("base64");
        kinds.forEach((kind, at) => {
          expect(answers.results[index * kinds.length + at], `${encoder} ${kind} length ${length}`).toBe(expected);
        });
      });
    }
  });
});

test.describe("exports that must not write a file", () => {
  test("a document opened with its password downloads protected with it as a whole, never half encrypted", async ({
    page,
    pageProblems,
  }) => {
    const dialogs = recordDialogs(page);
    await page.goto("/index.html");
    await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
    await chooseFiles(page, [fixture("password.pdf")]);
    await page.fill("#pdf-open-password", OPEN_PASSWORD);
    await page.click("#password-unlock");
    await waitForPages(page, 2);
    await arrangePages(page, [2, 1]);
    const { path } = await downloadExport(page);
    await expectDownloadIdle(page);
    expect(qpdfCheck(path, OPEN_PASSWORD).status).toBe(0);
    expect(attempt("qpdf", ["--show-encryption", `--password=${OPEN_PASSWORD}`, path]).stdout).toMatch(/^R = 6$/m);
    const theirs = attempt("pdftotext", [
      "-upw",
      OPEN_PASSWORD,
      "-f",
      "2",
      "-l",
      "2",
      fixture("password.pdf"),
      "-",
    ]).stdout;
    expect(theirs).toContain("Two page 2 of 2");
    expect(attempt("pdftotext", ["-upw", OPEN_PASSWORD, "-f", "1", "-l", "1", path, "-"]).stdout).toBe(theirs);
    expect(dialogs).toEqual([]);
    expect(pageProblems).toEqual([]);
  });

  test("without a document there is no output and no worker is asked", async ({ page }) => {
    await page.goto("/index.html");
    await page.waitForFunction(() => typeof window.generatePDF === "function");
    const answer = await page.evaluate(async () => {
      const result = await window.generatePDF();
      return { ...result, signing: await window.generatePdfForSigning() };
    });
    expect(answer).toEqual({ pdfBlob: null, flattenNeedsExternalFallback: false, signing: null });
  });
});

test.describe("flattening", () => {
  test("form fields are baked into the pages and reported", async ({ page, pageProblems }) => {
    await openDocument(page, exportFixture("form-fields.pdf"), 1);
    await arrangePages(page, [1]);
    await page.evaluate(() => {
      window.__QUILLSPAN_TEST__.formFields.set("applicant.name", {
        actualFieldName: "applicant.name",
        value: "Flat Value",
        type: "PDFTextField",
      });
    });
    await page.locator("#dropdown-toggle").click();
    await page.check("#flatten-checkbox");
    const { path } = await downloadExport(page);
    expect(qpdfCheck(path).status).toBe(0);
    expect(qpdfFieldValues(path)).toEqual({});
    expect(attempt("pdftotext", [path, "-"]).stdout).toContain("Flat Value");
    const report = await page.evaluate(() => window.__QUILLSPAN_LAST_ENGINE_REPORTS.at(-1));
    expect(report).toMatchObject({
      source: "desktop-editor",
      operation: "flatten",
      requestedMode: "next",
      engineUsed: "editor-pdf-lib-flatten",
      fallbackReason: "Flatten was handled in-editor by pdf-lib.",
      flattenedFieldCount: 6,
      widgetCount: 7,
      warnings: [],
      status: "ok",
      pageCount: 1,
    });
    expect(pageProblems.filter((line) => !/\[PDF-ENGINE-REPORT\]/.test(line))).toEqual([]);
  });

  test("a document without fields flattens with a warning in the report", async ({ page, pageProblems }) => {
    await openDocument(page, exportFixture("inherited-pages.pdf"), 3);
    await arrangePages(page, [1, 2, 3]);
    const report = await page.evaluate(async () => {
      await window.generatePDF({ flatten: true });
      return window.__QUILLSPAN_LAST_ENGINE_REPORTS.at(-1);
    });
    expect(report).toMatchObject({
      engineUsed: "editor-pdf-lib-flatten",
      flattenedFieldCount: 0,
      widgetCount: 0,
      warnings: ["Flatten requested but no AcroForm fields or widget annotations were present."],
    });
    expect(pageProblems.filter((line) => !/\[PDF-ENGINE-REPORT\]/.test(line))).toEqual([]);
  });
});

test("what the element model and the export publish on window", async ({ page }) => {
  await page.goto("/index.html");
  await page.waitForFunction(() => typeof window.generatePDF === "function");
  const published = await page.evaluate(() => {
    // What only the tests call is published under the test object.
    const forTests = new Set(["formFields", "bytesToBase64", "applyPasswordProtectionToBytes"]);
    const kind = (name) => {
      const home = forTests.has(name) ? window.__QUILLSPAN_TEST__ : window;
      const descriptor = Object.getOwnPropertyDescriptor(home, name);
      if (!descriptor) return "missing";
      if (descriptor.get && descriptor.set) return "live";
      const value = home[name];
      return value instanceof Map ? "map" : typeof value;
    };
    const names = [
      "annotations",
      "inputBoxes",
      "signatures",
      "images",
      "shapes",
      "highlights",
      "tables",
      "blackBoxes",
      "comments",
      "pageRotations",
      "whitedOutSpans",
      "whiteOutSpans",
      "ocrTextBlocks",
      "formFields",
      "hasUnsavedChanges",
      "selectedElement",
      "isPasswordProtected",
      "generateId",
      "deepCloneMap",
      "findAutomationStepIdForElement",
      "syncAutomationMapsToWindow",
      "generatePDF",
      "hasPendingRedactions",
      "generatePdfForSigning",
      "nativeSaveOrDownload",
      "bytesToBase64",
      "applyPasswordProtectionToBytes",
    ];
    return {
      kinds: Object.fromEntries(names.map((name) => [name, kind(name)])),
      sameSpanMap: window.whiteOutSpans === window.whitedOutSpans,
      unpublished: ["drawings", "linkAnnotations", "cropSettings"].filter((name) => name in window),
    };
  });
  const maps = Object.fromEntries(
    [
      "annotations",
      "inputBoxes",
      "signatures",
      "images",
      "shapes",
      "highlights",
      "tables",
      "blackBoxes",
      "comments",
      "pageRotations",
      "whitedOutSpans",
      "whiteOutSpans",
      "ocrTextBlocks",
      "formFields",
    ].map((n) => [n, "map"]),
  );
  const functions = Object.fromEntries(
    [
      "generateId",
      "deepCloneMap",
      "findAutomationStepIdForElement",
      "syncAutomationMapsToWindow",
      "generatePDF",
      "hasPendingRedactions",
      "generatePdfForSigning",
      "nativeSaveOrDownload",
      "bytesToBase64",
      "applyPasswordProtectionToBytes",
    ].map((n) => [n, "function"]),
  );
  expect(published).toEqual({
    kinds: { ...maps, hasUnsavedChanges: "live", selectedElement: "live", isPasswordProtected: "live", ...functions },
    sameSpanMap: true,
    unpublished: [],
  });
});
