// The page's first module: the start screen is complete and takes its ways
// in before the editor is installed. The editor's bundle is held back here
// (its response waits) so that every action lands before the editor exists;
// once it is let through, each action kept opens its document, in order.
import { readFileSync } from "node:fs";
import { test, expect } from "./support/fixtures.mjs";
import { fixture, pageBoxes, waitForPages } from "./open-helpers.mjs";

// Loads the page with /js/editor.js held back; resolves to release(), which
// lets the bundle through and waits until the editor is installed.
async function openWithEditorHeld(page) {
  let letThrough;
  const held = new Promise((resolve) => {
    letThrough = resolve;
  });
  let asked;
  const requested = new Promise((resolve) => {
    asked = resolve;
  });
  await page.route("**/js/editor.js", async (route) => {
    asked();
    await held;
    await route.continue();
  });
  await page.goto("/index.html");
  await requested;
  return async () => {
    letThrough();
    await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
  };
}

// Drops PDF files from the fixtures on the drop zone; answers how the zone
// took the drag.
function dropFiles(page, names) {
  const files = names.map((name) => ({ name, data: readFileSync(fixture(name)).toString("base64") }));
  return page.evaluate((dropped) => {
    const transfer = new DataTransfer();
    for (const { name, data } of dropped) {
      const bytes = Uint8Array.from(atob(data), (char) => char.charCodeAt(0));
      transfer.items.add(new File([bytes], name, { type: "application/pdf" }));
    }
    const zone = document.getElementById("dropzone");
    const over = new DragEvent("dragover", { dataTransfer: transfer, cancelable: true, bubbles: true });
    zone.dispatchEvent(over);
    const duringDrag = { accepted: over.defaultPrevented, marked: zone.classList.contains("dragover") };
    const drop = new DragEvent("drop", { dataTransfer: transfer, cancelable: true, bubbles: true });
    zone.dispatchEvent(drop);
    return { ...duringDrag, dropTaken: drop.defaultPrevented, afterDrop: zone.classList.contains("dragover") };
  }, files);
}

test.describe("the start screen before the editor is installed", () => {
  test("shows its icons, and the editor is not there yet", async ({ page }) => {
    const release = await openWithEditorHeld(page);
    expect(
      await page.evaluate(() => ({
        installed: typeof window.__QUILLSPAN_TEST__?.processSelectedFiles,
        icons: ["#upload-button", "#blank-button", ".dropzone-icon"].map(
          (selector) => document.querySelectorAll(`${selector} > svg.icon`).length,
        ),
      })),
    ).toEqual({ installed: "undefined", icons: [1, 1, 1] });
    await release();
    // The shell draws no second icon where the first module drew one.
    expect(await page.evaluate(() => document.querySelectorAll("#upload-button > svg.icon").length)).toBe(1);
  });

  test("the rendering library's style sheet comes after the load event, in its place in the head, before the editor", async ({
    page,
  }) => {
    const release = await openWithEditorHeld(page);
    // The editor's bundle has been asked for: the sheet is in place by then.
    const seen = await page.evaluate(() => {
      const link = document.querySelector('link[rel=stylesheet][href="/css/pdf_viewer.css"]');
      const sheets = [...document.head.querySelectorAll("link[rel=stylesheet]")].map((node) =>
        node.getAttribute("href"),
      );
      const fetched = performance
        .getEntriesByType("resource")
        .find((entry) => entry.name.endsWith("/css/pdf_viewer.css"));
      return {
        rules: link?.sheet?.cssRules.length > 100,
        first: sheets[0],
        afterLoad: fetched.startTime >= performance.getEntriesByType("navigation")[0].loadEventStart,
        templates: document.querySelectorAll("template[data-after-load]").length,
      };
    });
    expect(seen).toEqual({ rules: true, first: "/css/pdf_viewer.css", afterLoad: true, templates: 0 });
    await release();
  });

  const ways = [
    [
      "files dropped on the drop zone",
      async (page) => {
        expect(await dropFiles(page, ["text-3-pages.pdf", "text-2-pages.pdf"])).toEqual({
          accepted: true,
          marked: true,
          dropTaken: true,
          afterDrop: false,
        });
      },
      5,
      "Three page 1 of 3",
    ],
    [
      "files chosen through Select PDF(s) or images",
      async (page) => {
        const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#upload-button")]);
        await chooser.setFiles([fixture("text-2-pages.pdf")]);
      },
      2,
      "Two page 1 of 2",
    ],
    [
      "a click on Blank Page",
      async (page) => {
        await page.click("#blank-button");
      },
      1,
      null,
    ],
  ];
  for (const [name, act, pages, firstText] of ways) {
    test(`${name} open once the editor is installed`, async ({ page, pageProblems }) => {
      const release = await openWithEditorHeld(page);
      await act(page);
      // Nothing opens, and nothing is lost, while the editor is missing.
      expect(await page.evaluate(() => document.querySelectorAll("#pdf-container .page").length)).toBe(0);
      await release();
      await waitForPages(page, pages);
      if (firstText) expect((await pageBoxes(page))[0].text).toContain(firstText);
      expect(await page.evaluate(() => document.getElementById("file-input").value)).toBe("");
      expect(pageProblems).toEqual([]);
    });
  }

  test("kept actions open one after the other, in their order", async ({ page }) => {
    const release = await openWithEditorHeld(page);
    await dropFiles(page, ["text-3-pages.pdf"]);
    await dropFiles(page, ["text-2-pages.pdf"]);
    await release();
    // The second drop opens after the first and replaces it.
    await waitForPages(page, 2);
    expect((await pageBoxes(page))[0].text).toContain("Two page 1 of 2");
  });

  test("once the editor is installed, its own handlers take the start screen alone", async ({ page }) => {
    const release = await openWithEditorHeld(page);
    await release();
    await page.evaluate(() => {
      window.__replayed = 0;
      const tests = window.__QUILLSPAN_TEST__;
      for (const name of ["processSelectedFiles", "createBlankPdf"]) {
        const own = tests[name];
        tests[name] = (...args) => {
          window.__replayed += 1;
          return own(...args);
        };
      }
    });
    await dropFiles(page, ["text-3-pages.pdf"]);
    await waitForPages(page, 3);
    expect(await page.evaluate(() => window.__replayed)).toBe(0);
  });
});
