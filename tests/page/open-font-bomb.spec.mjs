// A file whose font program inflates to 1 GiB is refused at open, before the
// rendering library reads it: the alert names the bound, the start screen
// stays, and the renderer processes grow no more than the check's bound over
// the growth of opening the same page with an ordinary font in the same run.
// The overlay's Cancel ends the check.
import { writeFileSync } from "node:fs";
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, recordDialogs, rendererMemory, waitForPages } from "./open-helpers.mjs";
import { fontProgramBomb, fontProgramControl } from "../fixtures/hostile/font-program-bomb.mjs";
import { scaled } from "../support/timing.mjs";

test.describe.configure({ timeout: 180_000 });

const FONT_BOUND =
  "This PDF could not be opened. A font program in the file inflates to more than 256 MiB; it is not read.";
const MEBIBYTE = 1024 * 1024;
// The check keeps what one stream's inner stages inflate to and counts the
// last: it may hold at most the bound (256 MiB) beyond what an open costs.
const GROWTH_OVER_CONTROL = 256 * MEBIBYTE;
// Anything past this is ended at once: other work shares the machine.
const KILL_AT = 3 * 1024 ** 3;

// Samples the renderers' total resident size every 100 ms until stopped;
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
      await new Promise((resolve) => setTimeout(resolve, 100));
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

const settled = (page) =>
  page.waitForFunction(
    () =>
      getComputedStyle(document.getElementById("loading-overlay")).display === "none" &&
      window.__marramPagesLoading !== true,
    null,
    { timeout: scaled(60_000) },
  );

const startScreen = (page) =>
  page.evaluate(() => ({
    dropzone: getComputedStyle(document.getElementById("dropzone")).display,
    pages: document.querySelectorAll("#pdf-container .page").length,
    document: window.currentPdf !== null && window.currentPdf !== undefined,
  }));

test("a 1 GiB font program is refused at open with the bound; the start screen stays, the memory stays near the control's", async ({
  page,
  browser,
}, testInfo) => {
  const session = await browser.newBrowserCDPSession();
  const write = (name, bytes) => {
    const path = testInfo.outputPath(name);
    writeFileSync(path, bytes);
    return path;
  };
  const bombBytes = fontProgramBomb();
  expect(bombBytes.length).toBeLessThan(5 * 1024);
  const bomb = write("font-bomb.pdf", bombBytes);
  const control = write("font-control.pdf", fontProgramControl());
  await openEditor(page);
  const dialogs = recordDialogs(page);

  const bombBase = (await rendererMemory(session)).reduce((a, b) => a + b, 0);
  const bombMemory = watchMemory(page, session);
  await chooseFiles(page, [bomb]);
  await expect.poll(() => dialogs, { timeout: scaled(60_000) }).toEqual([FONT_BOUND]);
  await settled(page);
  const bombGrowth = (await bombMemory.stop()) - bombBase;
  expect(await startScreen(page)).toEqual({ dropzone: "flex", pages: 0, document: false });
  expect(await page.evaluate(() => window.originalPDFFilename)).toBeNull();

  // The control opens from the same screen: the same page, with a 64 KiB font program.
  const controlBase = (await rendererMemory(session)).reduce((a, b) => a + b, 0);
  const controlMemory = watchMemory(page, session);
  await chooseFiles(page, [control]);
  await waitForPages(page, 1);
  await settled(page);
  const controlGrowth = (await controlMemory.stop()) - controlBase;
  expect(dialogs).toEqual([FONT_BOUND]);
  testInfo.annotations.push({
    type: "memory",
    description: `bomb +${Math.round(bombGrowth / MEBIBYTE)} MiB, control +${Math.round(controlGrowth / MEBIBYTE)} MiB`,
  });
  expect(bombGrowth).toBeLessThan(Math.max(controlGrowth, 0) + GROWTH_OVER_CONTROL);
});

test("the check's Cancel ends it: no alert, and the start screen comes back", async ({ page }, testInfo) => {
  const bomb = testInfo.outputPath("font-bomb.pdf");
  writeFileSync(bomb, fontProgramBomb());
  await openEditor(page);
  const dialogs = recordDialogs(page);
  await chooseFiles(page, [bomb]);
  // The probe inflates 256 MiB before it refuses: the Cancel is shown meanwhile.
  await page.locator("#loading-cancel").click({ timeout: scaled(30_000) });
  await settled(page);
  expect(await startScreen(page)).toEqual({ dropzone: "flex", pages: 0, document: false });
  // The next file opens, and no word of the cancelled check comes later.
  const control = testInfo.outputPath("font-control.pdf");
  writeFileSync(control, fontProgramControl());
  await chooseFiles(page, [control]);
  await waitForPages(page, 1);
  await settled(page);
  expect(dialogs).toEqual([]);
});
