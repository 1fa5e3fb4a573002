// Opening documents from the start screen: one PDF, several files merged
// (images as upright pages), the blank document, the file chooser and the
// drop zone, refused selections, New, and the question before leaving.
import { readFileSync } from "node:fs";
import { test, expect, openEditor } from "./support/fixtures.mjs";
import {
  CSS_PER_POINT,
  canvasPixel,
  chooseFiles,
  fixture,
  loadedBytesFile,
  near,
  pageBoxes,
  pdfinfoPageSizes,
  recordDialogs,
  tool,
  waitForPages,
} from "./open-helpers.mjs";

// Opening documents parses them in a worker; leave room on a busy machine.
test.describe.configure({ timeout: 90_000 });

const RED = [255, 0, 0];
const BLUE = [0, 0, 255];

function expectSizes(boxes, sizesInPoints) {
  expect(boxes.length).toBe(sizesInPoints.length);
  boxes.forEach((box, index) => {
    const [width, height] = sizesInPoints[index];
    expect(box.width).toBeCloseTo(width * CSS_PER_POINT, 1);
    expect(box.height).toBeCloseTo(height * CSS_PER_POINT, 1);
  });
}

test.describe("opening files", () => {
  test.beforeEach(async ({ page }) => {
    await openEditor(page);
  });

  test("a 2-page and a 3-page PDF and a JPEG merge into one upright 6-page document", async ({
    page,
    pageProblems,
  }) => {
    await chooseFiles(page, [
      fixture("text-2-pages.pdf"),
      fixture("text-3-pages.pdf"),
      fixture("photo-orientation-6.jpg"),
    ]);
    await waitForPages(page, 6);
    const expected = [
      [612, 792],
      [612, 792],
      [595.28, 841.89],
      [612, 1008],
      [595.28, 841.89],
      [594, 792],
    ];
    const boxes = await pageBoxes(page);
    expectSizes(boxes, expected);
    expect(boxes.map((box) => box.num)).toEqual([1, 2, 3, 4, 5, 6]);
    expect(boxes[0].text).toContain("Two page 1 of 2");
    expect(boxes[2].text).toContain("Three page 1 of 3");

    // The photo is stored sideways; upright it is red above and blue below.
    expect(near(await canvasPixel(page, 6, 0.5, 0.25), RED)).toBe(true);
    expect(near(await canvasPixel(page, 6, 0.5, 0.75), BLUE)).toBe(true);

    const file = await loadedBytesFile(page, "merged.pdf");
    pdfinfoPageSizes(file).forEach(([width, height], index) => {
      expect(width).toBeCloseTo(expected[index][0], 1);
      expect(height).toBeCloseTo(expected[index][1], 1);
    });
    const images = tool("pdfimages", ["-list", file]);
    expect(images).toMatch(/^\s*6\s+\d+\s+image\s+300\s+400\s+rgb\s+3\s+8\s+jpeg/m);
    expect(tool("pdftotext", ["-f", "3", "-l", "3", file, "-"])).toContain("Three page 1 of 3");
    expect(await page.evaluate(() => window.originalPDFFilename)).toBe("text-2-pages.pdf");
    expect(pageProblems).toEqual([]);
  });

  test("a PNG becomes a PNG page; images alone keep the document name", async ({ page, pageProblems }) => {
    await page.evaluate(() => {
      window.originalPDFFilename = "earlier.pdf";
    });
    await chooseFiles(page, [fixture("green-200x100.png")]);
    await waitForPages(page, 1);
    expectSizes(await pageBoxes(page), [[792, 396]]);
    const images = tool("pdfimages", ["-list", await loadedBytesFile(page, "png.pdf")]);
    expect(images).toMatch(/^\s*1\s+\d+\s+image\s+200\s+100\s+rgb\s+3\s+8\s+image/m);
    expect(await page.evaluate(() => window.originalPDFFilename)).toBe("earlier.pdf");
    expect(pageProblems).toEqual([]);
  });

  test("the first PDF names the document even after an image", async ({ page }) => {
    await chooseFiles(page, [fixture("photo-orientation-6.jpg"), fixture("text-3-pages.pdf")]);
    await waitForPages(page, 4);
    expect((await pageBoxes(page))[1].text).toContain("Three page 1 of 3");
    expect(await page.evaluate(() => window.originalPDFFilename)).toBe("text-3-pages.pdf");
  });

  test("one PDF opens with its own bytes and the same file can be chosen twice", async ({ page, pageProblems }) => {
    const original = readFileSync(fixture("text-3-pages.pdf"));
    for (let round = 0; round < 2; round++) {
      await chooseFiles(page, [fixture("text-3-pages.pdf")]);
      await waitForPages(page, 3);
      expect(readFileSync(await loadedBytesFile(page, `same-${round}.pdf`)).equals(original)).toBe(true);
      expect(await page.inputValue("#file-input")).toBe("");
      await page.click("#new-file-btn");
      await expect(page.locator("#dropzone")).toBeVisible();
    }
    expect(pageProblems).toEqual([]);
  });

  test("a selection without any usable file is refused before anything loads", async ({ page }) => {
    const dialogs = recordDialogs(page);
    await page.evaluate(() => {
      window.__overlayShown = false;
      const show = window.showLoadingOverlay;
      window.showLoadingOverlay = (...args) => {
        window.__overlayShown = true;
        show(...args);
      };
    });
    await chooseFiles(page, [
      { name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("not a document") },
      { name: "anim.gif", mimeType: "image/gif", buffer: Buffer.from("GIF89a") },
    ]);
    await expect.poll(() => dialogs.length).toBe(1);
    expect(dialogs[0]).toBe("None of the chosen files can be opened. Choose PDF files or PNG and JPEG images.");
    expect(await page.evaluate(() => window.__overlayShown)).toBe(false);
    await expect(page.locator("#dropzone")).toBeVisible();
    expect(await page.locator("#pdf-container .page").count()).toBe(0);
  });

  test("unsupported files among usable ones are skipped", async ({ page }) => {
    await chooseFiles(page, [
      { name: "anim.gif", mimeType: "image/gif", buffer: Buffer.from("GIF89a") },
      { name: "text-2-pages.pdf", mimeType: "application/pdf", buffer: readFileSync(fixture("text-2-pages.pdf")) },
    ]);
    await waitForPages(page, 2);
  });

  test("a cancelled password of an encrypted PDF in a merge ends the open silently and nothing opens", async ({
    page,
  }) => {
    const dialogs = recordDialogs(page);
    await chooseFiles(page, [fixture("text-2-pages.pdf"), fixture("password.pdf")]);
    await expect(page.locator("#password-prompt")).toBeVisible({ timeout: 30_000 });
    await page.click("#password-cancel");
    await expect(page.locator("#password-prompt")).toBeHidden();
    expect(dialogs).toEqual([]);
    await expect(page.locator("#loading-overlay")).toBeHidden();
    await expect(page.locator("#dropzone")).toBeVisible();
    expect(await page.evaluate(() => window.currentPdf)).toBeNull();
  });

  test("a PDF the library cannot open is reported and leaves the start screen", async ({ page }) => {
    const dialogs = recordDialogs(page);
    await chooseFiles(page, [
      { name: "broken.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.7\nnothing") },
    ]);
    await expect.poll(() => dialogs.length).toBe(1);
    expect(dialogs[0]).toBe("This PDF could not be opened. The file may be damaged or incomplete.");
    await expect(page.locator("#loading-overlay")).toBeHidden();
    expect(
      await page.evaluate(() => ({
        pages: document.querySelectorAll("#pdf-container .page").length,
        editing: document.querySelector(".container").classList.contains("with-pdf"),
        toolsDisabled: window.__QUILLSPAN_TEST__.toolbarButtons.every((button) => button.disabled),
      })),
    ).toEqual({ pages: 0, editing: false, toolsDisabled: true });
    await expect(page.locator("#dropzone")).toBeVisible();
  });

  test("files dropped on the drop zone open in the order dropped", async ({ page }) => {
    const files = ["text-3-pages.pdf", "text-2-pages.pdf"].map((name) => ({
      name,
      data: readFileSync(fixture(name)).toString("base64"),
    }));
    const marked = await page.evaluate((dropped) => {
      const transfer = new DataTransfer();
      for (const { name, data } of dropped) {
        const bytes = Uint8Array.from(atob(data), (char) => char.charCodeAt(0));
        transfer.items.add(new File([bytes], name, { type: "application/pdf" }));
      }
      const zone = document.getElementById("dropzone");
      const over = new DragEvent("dragover", { dataTransfer: transfer, cancelable: true, bubbles: true });
      zone.dispatchEvent(over);
      const duringDrag = { accepted: over.defaultPrevented, marked: zone.classList.contains("dragover") };
      zone.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, cancelable: true, bubbles: true }));
      return { ...duringDrag, afterDrop: zone.classList.contains("dragover") };
    }, files);
    expect(marked).toEqual({ accepted: true, marked: true, afterDrop: false });
    await waitForPages(page, 5);
    const boxes = await pageBoxes(page);
    expect(boxes[0].text).toContain("Three page 1 of 3");
    expect(boxes[3].text).toContain("Two page 1 of 2");
  });

  test("the blank document is one A4 page with the Select tool active", async ({ page, pageProblems }) => {
    await page.click("#blank-button");
    await waitForPages(page, 1);
    expectSizes(await pageBoxes(page), [[595.276, 841.89]]);
    expect(
      await page.evaluate(() => ({
        select: document.getElementById("default-mode").classList.contains("active"),
        enabled: window.__QUILLSPAN_TEST__.toolbarButtons.every((button) => !button.disabled),
        pageMode: document.querySelector("#pdf-container .page").classList.contains("default-mode"),
        editing: document.querySelector(".container").classList.contains("with-pdf"),
        name: window.originalPDFFilename,
      })),
    ).toEqual({ select: true, enabled: true, pageMode: true, editing: true, name: null });
    expect(pageProblems).toEqual([]);
  });

  test("New returns to the start screen and forgets the document", async ({ page }) => {
    await chooseFiles(page, [fixture("text-2-pages.pdf")]);
    await waitForPages(page, 2);
    await page.click("#new-file-btn");
    const state = await page.evaluate(() => ({
      dropzone: getComputedStyle(document.getElementById("dropzone")).display,
      pages: document.querySelectorAll("#pdf-container .page").length,
      withPdf: document.querySelector(".container").classList.contains("with-pdf"),
      disabled:
        window.__QUILLSPAN_TEST__.toolbarButtons.every((button) => button.disabled) &&
        document.getElementById("save-btn").disabled,
      currentPdf: window.currentPdf,
      bytes: window.decryptedPdfData,
      snapshots: [window.docxExportSourcePdfData, window.originalDocxExportSourcePdfData],
      maps: window.annotations.size + window.inputBoxes.size,
      name: window.originalPDFFilename,
    }));
    expect(state).toEqual({
      dropzone: "flex",
      pages: 0,
      withPdf: false,
      disabled: true,
      currentPdf: null,
      bytes: null,
      snapshots: [null, null],
      maps: 0,
      name: "text-2-pages.pdf",
    });
  });

  for (const unsaved of [true, false]) {
    test(`leaving ${unsaved ? "asks first with" : "does not ask without"} unsaved changes`, async ({ page }) => {
      await chooseFiles(page, [fixture("text-2-pages.pdf")]);
      await waitForPages(page, 2);
      await page.mouse.click(600, 400); // the webview asks only after the user has interacted
      await page.evaluate((value) => {
        window.hasUnsavedChanges = value;
      }, unsaved);
      const dialogs = [];
      page.on("dialog", async (dialog) => {
        dialogs.push(dialog.type());
        await dialog.accept();
      });
      await page.close({ runBeforeUnload: true });
      await expect.poll(() => page.isClosed()).toBe(true);
      expect(dialogs).toEqual(unsaved ? ["beforeunload"] : []);
    });
  }
});
