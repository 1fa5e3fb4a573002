// Hostile pages through the paths that hand the document to the rendering
// library outside the page area: Export Word, Export JPG, Print and image
// extraction. A typed text box, then each hostile file through each path:
// the path ends with a sentence naming page 2, the text box is still there,
// the page was not reloaded, and the renderer processes grew no more than a
// bound over the control file's growth in the same run. The overlay's Cancel ends the
// work and gives the document back.
import { writeFileSync } from "node:fs";
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, recordDialogs, rendererMemory, waitForPages } from "./open-helpers.mjs";
import { typeTextBox } from "./automation-batch-helpers.mjs";
import { PAGE_WORK_BOMBS, PLAIN_PAGE_TEXT, controlDocument } from "../fixtures/hostile/page-work-bombs.mjs";

test.describe.configure({ timeout: 240_000 });

const PAGE_BOUND_MS = 15_000;
// The renderers' growth over the control's while a hostile page is worked:
// the worker grows for at most the page bound before it is ended.
const GROWTH_OVER_CONTROL = 3 * 1024 ** 3;
// Anything past this is ended at once: other work shares the machine.
const KILL_AT = 4 * 1024 ** 3;
const TYPED = "Kept through the export";

const menuItem = (id) => async (page) => {
  await page.click("#page-dropdown-btn");
  await page.click(id);
};

// Each path: how it is started, and the sentence it ends with.
const PATHS = {
  word: {
    press: menuItem("#docx-export-btn"),
    sentence: /^Failed to convert to DOCX: Page 2 took longer than 15 s to convert and stopped the Word export\.$/,
  },
  jpg: {
    press: menuItem("#jpg-export-btn"),
    sentence: /^Failed to convert to JPG: Page 2 took longer than 15 s to draw and stopped the JPG export\.$/,
  },
  print: {
    press: menuItem("#print-mode"),
    sentence:
      /^Error preparing PDF for printing: Page 2 took longer than 15 s to prepare for printing and stopped the print\.$/,
  },
  // Image extraction leaves the page out and goes on.
  images: {
    press: async (page) => {
      await menuItem("#extract-images-mode")(page);
      await page.getByRole("button", { name: "Extract", exact: true }).click();
    },
    sentence:
      /^No images found in the selected pages\.\nPage 2 took longer than 15 s to give its images and was left out\.$/,
  },
};

function writeFixture(testInfo, name, bytes) {
  const path = testInfo.outputPath(name);
  writeFileSync(path, bytes);
  return path;
}

// Samples the renderers' total resident size every 250 ms until stopped;
// past KILL_AT the page is closed. Answers {stop() → peak bytes}.
function watchMemory(page, session) {
  let peak = 0;
  let running = true;
  const loop = (async () => {
    while (running) {
      const total = (await rendererMemory(session)).reduce((a, b) => a + b, 0);
      peak = Math.max(peak, total);
      if (total > KILL_AT) {
        await page.close();
        throw new Error(`The renderers passed ${KILL_AT} bytes`);
      }
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  })();
  return {
    async stop() {
      running = false;
      await loop;
      return peak;
    },
  };
}

async function openWithTextBox(page, path) {
  await chooseFiles(page, [path]);
  await waitForPages(page, 2);
  await expect(page.locator('#pdf-container .page[data-page-num="1"] .textLayer')).toContainText(PLAIN_PAGE_TEXT);
  await typeTextBox(page, TYPED, 1);
  // Marks this page load: a restart of the page would lose it.
  await page.evaluate(() => {
    /** @type {any} */ (window).__boundsMark = true;
  });
}

// Runs the path `press` starts on the open document; answers {ms, peak, message}: the time
// to the alert, the renderers' peak, and the alert's text.
async function throughPath(page, session, press, dialogs) {
  const before = dialogs.length;
  const memory = watchMemory(page, session);
  const start = Date.now();
  await press(page);
  await expect.poll(() => dialogs.length, { timeout: 120_000, intervals: [250] }).toBeGreaterThan(before);
  const ms = Date.now() - start;
  const peak = await memory.stop();
  return { ms, peak, message: dialogs[before] };
}

async function expectDocumentKept(page) {
  await expect(page.locator("#loading-overlay")).toBeHidden();
  await expect(page.locator(".annotation-text")).toHaveValue(TYPED);
  expect(await page.evaluate(() => /** @type {any} */ (window).__boundsMark)).toBe(true);
  const stored = await page.evaluate(() => [...window.annotations.values()].flat().map((record) => record.text));
  expect(stored).toContain(TYPED);
  await expect(page.locator("#save-btn")).toBeEnabled();
}

for (const [name, make] of Object.entries(PAGE_WORK_BOMBS)) {
  test(`${name}: Word, JPG, Print and image extraction each stop at page 2 with a sentence, bounded against the control, the text box kept`, async ({
    page,
    browser,
  }, testInfo) => {
    const session = await browser.newBrowserCDPSession();
    const dialogs = recordDialogs(page);
    await openEditor(page);
    // The control: the same paths through an ordinary two-page file, timed and measured.
    const control = writeFixture(testInfo, "control.pdf", controlDocument());
    const hostile = writeFixture(testInfo, `${name}.pdf`, make());
    await chooseFiles(page, [control]);
    await waitForPages(page, 2);
    const baseline = (await rendererMemory(session)).reduce((a, b) => a + b, 0);
    const controlMemory = watchMemory(page, session);
    const controlStart = Date.now();
    await Promise.all([page.waitForEvent("download", { timeout: 60_000 }), PATHS.word.press(page)]);
    expect(dialogs).toEqual([]);
    const controlMs = Date.now() - controlStart;
    const controlGrowth = (await controlMemory.stop()) - baseline;

    await openWithTextBox(page, hostile);
    for (const [path, { press, sentence }] of Object.entries(PATHS)) {
      const { ms, peak, message } = await throughPath(page, session, press, dialogs);
      expect(message, path).toMatch(sentence);
      // One page bound for the hostile page, one for the page opened
      // alongside it in the same worker, and the control's own time.
      expect(ms, path).toBeLessThan(controlMs + 3 * PAGE_BOUND_MS);
      expect(peak - baseline, path).toBeLessThan(controlGrowth + GROWTH_OVER_CONTROL);
      await expectDocumentKept(page);
    }
  });
}

test("the overlay's Cancel ends a Word export on a hostile page at once and gives the document back", async ({
  page,
}, testInfo) => {
  const dialogs = recordDialogs(page);
  await openEditor(page);
  await openWithTextBox(page, writeFixture(testInfo, "nested.pdf", PAGE_WORK_BOMBS.nestedForms()));
  await PATHS.word.press(page);
  const cancel = page.locator("#loading-cancel");
  await expect(cancel).toBeVisible();
  // The conversion is under way on page 2 when the Cancel is pressed.
  await expect(page.locator("#loading-message")).toContainText("Converting pages", { timeout: 30_000 });
  const pressed = Date.now();
  await cancel.click();
  await expect(page.locator("#loading-overlay")).toBeHidden();
  const ended = Date.now() - pressed;
  expect(ended).toBeLessThan(PAGE_BOUND_MS);
  await expectDocumentKept(page);
  await expect(page.locator("#docx-export-btn")).toBeEnabled();
  expect(dialogs).toEqual([]);
  // Nothing of the cancelled export comes later.
  await page.waitForTimeout(1000);
  expect(dialogs).toEqual([]);
});
