// Tool modes in Chromium: the mode flags are live properties under the test object, the
// Select, Edit Text and Search buttons leave the other modes, `resetModes`
// runs the tools' registered exits, hides the pickers and keeps the
// password button lit, and `toggleTextSelection` gives every page box one
// mode class and re-marks the edited spans.
import { test, expect } from "./support/fixtures.mjs";
import { openDocument } from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";

test.describe.configure({ timeout: 60_000 });

const FLAGS = [
  "isDrawingMode",
  "isEditTextMode",
  "isHighlightMode",
  "isStrikethroughMode",
  "isUnderlineMode",
  "isDrawMode",
  "isCommentMode",
  "isCropMode",
];
// Only the tests read the flags by name: they live under the test object.
const TEST_FLAGS = FLAGS;

function pageClasses(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#pdf-container .page")].map((box) =>
      [...box.classList].filter((name) => name.endsWith("-mode") || name === "no-select").sort(),
    ),
  );
}

test("each mode flag is a live property: written under the test object, read by the module, and back", async ({
  page,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const seen = await page.evaluate(
    async ([flags, forTests]) => {
      const modes = await import("/js/tools/modes/flags.js");
      return flags.map((name) => {
        const home = forTests.includes(name) ? window.__QUILLSPAN_TEST__ : window;
        const start = home[name];
        home[name] = 1;
        const throughWindow = modes.isModeOn(name);
        modes.setMode(name, false);
        const backOnWindow = home[name];
        return {
          name,
          start,
          throughWindow,
          backOnWindow,
          live: typeof Object.getOwnPropertyDescriptor(home, name).get,
        };
      });
    },
    [FLAGS, TEST_FLAGS],
  );
  for (const row of seen) {
    expect(row).toEqual({ name: row.name, start: false, throughWindow: true, backOnWindow: false, live: "function" });
  }
});

test("resetModes turns every flag off, hides the pickers, runs the tools' exits and keeps Lock lit while a password is set", async ({
  page,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const state = await page.evaluate(
    async ([flags, forTests]) => {
      const home = (name) => (forTests.includes(name) ? window.__QUILLSPAN_TEST__ : window);
      const { provideHook } = await import("/js/wiring/hooks.js");
      const password = await import("/js/export/password-dialog.js");
      let exits = 0;
      provideHook("resetModes", () => {
        exits += 1;
      });
      for (const name of flags) home(name)[name] = true;
      const pickers = ["table-size-picker", "draw-picker", "highlight-color-picker", "line-color-picker"].map((id) =>
        document.getElementById(id),
      );
      for (const picker of pickers) picker.classList.add("visible");
      password.setIsPasswordProtected(true);
      for (const id of ["lock-mode", "draw-mode", "search-mode"]) document.getElementById(id).classList.add("active");
      window.resetModes();
      const result = {
        exits,
        flags: flags.filter((name) => home(name)[name]),
        pickersShown: pickers.filter((picker) => picker.classList.contains("visible")).length,
        lit: [...document.querySelectorAll(".toolbar .active")].map((node) => node.id),
      };
      password.setIsPasswordProtected(false);
      document.getElementById("lock-mode").classList.add("active");
      window.resetModes();
      result.litWithoutPassword = [...document.querySelectorAll(".toolbar .active")].map((node) => node.id);
      return result;
    },
    [FLAGS, TEST_FLAGS],
  );
  expect(state).toEqual({ exits: 1, flags: [], pickersShown: 0, lit: ["lock-mode"], litWithoutPassword: [] });
  expect(await pageClasses(page)).toEqual([["no-select"], ["no-select"]]);
});

test("toggleTextSelection sets one mode class per page and re-marks the spans recorded as edited", async ({ page }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  for (const [mode, expected] of [
    ["highlight", "highlight-mode"],
    ["black-box", "black-box-mode"],
    ["underline", "underline-mode"],
    ["strikethrough", "strikethrough-mode"],
    ["default", "default-mode"],
    ["crop", "no-select"],
  ]) {
    await page.evaluate((name) => window.__QUILLSPAN_TEST__.toggleTextSelection(name), mode);
    expect(await pageClasses(page)).toEqual([[expected], [expected]]);
  }
  const spans = await page.evaluate(() => {
    const layer = document.querySelector('.page[data-page-num="2"] .textLayer');
    const [first, second] = layer.querySelectorAll("span");
    first.dataset.spanId = "kept-span";
    second.style.opacity = "0.7";
    window.whitedOutSpans.set(2, [{ id: "kept-span", text: first.textContent, rect: [0, 0, 10, 10] }]);
    window.__QUILLSPAN_TEST__.toggleTextSelection("default");
    const ids = [...document.querySelectorAll("#pdf-container .textLayer span")].map((span) => span.dataset.spanId);
    return {
      everySpanHasId: ids.length > 0 && ids.every(Boolean),
      edited: first.dataset.edited,
      background: first.style.backgroundColor,
      opacity: first.style.opacity,
      otherOpacity: second.style.opacity,
      masks: document.querySelectorAll('.page[data-page-num="2"] .edited-text-mask').length,
    };
  });
  expect(spans).toEqual({
    everySpanHasId: true,
    edited: "true",
    background: "white",
    opacity: "1",
    otherOpacity: "",
    masks: 1,
  });
});

test("on a page without edited spans, toggleTextSelection gives missing ids and clears opacities outside Edit Text only", async ({
  page,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const run = (mode) =>
    page.evaluate((name) => {
      const layer = document.querySelector('.page[data-page-num="1"] .textLayer');
      const [first, second] = layer.querySelectorAll("span");
      delete first.dataset.spanId;
      second.style.opacity = "0.4";
      window.__QUILLSPAN_TEST__.toggleTextSelection(name);
      return {
        id: Boolean(first.dataset.spanId),
        opacity: second.style.opacity,
        edited: layer.querySelectorAll("[data-edited]").length,
      };
    }, mode);
  expect(await run("edit-text")).toEqual({ id: true, opacity: "0.4", edited: 0 });
  expect(await run("default")).toEqual({ id: true, opacity: "", edited: 0 });
});

test("a text-selection batch makes one pass at its end and leaves the pages as the passes one after the other", async ({
  page,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const result = await page.evaluate(async () => {
    const { batchTextSelection, toggleTextSelection } = await import("/js/tools/modes/text-selection.js");
    const layer = document.querySelector('.page[data-page-num="1"] .textLayer');
    const [first, second] = layer.querySelectorAll("span");
    const classes = () => [...document.querySelectorAll("#pdf-container .page")].map((box) => box.className);
    const state = () => ({ id: Boolean(first.dataset.spanId), opacity: second.style.opacity, classes: classes() });
    const prepare = () => {
      delete first.dataset.spanId;
      second.style.opacity = "0.4";
    };
    // The passes one after the other, then the same passes in a batch.
    prepare();
    toggleTextSelection("none");
    toggleTextSelection("edit-text");
    const sequential = state();
    prepare();
    let inside = null;
    batchTextSelection(() => {
      toggleTextSelection("none");
      batchTextSelection(() => toggleTextSelection("edit-text"));
      inside = state();
    });
    const batched = state();
    prepare();
    batchTextSelection(() => toggleTextSelection("edit-text"));
    const editingOnly = state();
    return { sequential, inside, batched, editingOnly };
  });
  expect(result.sequential.opacity).toBe("");
  expect(result.sequential.classes.every((name) => name.includes("edit-text-mode"))).toBe(true);
  expect(result.batched).toEqual(result.sequential);
  expect(result.inside).toMatchObject({ id: false, opacity: "0.4" });
  expect(result.editingOnly).toMatchObject({ id: true, opacity: "0.4" });
});

test("a load's end restores the Select tool with one text-layer pass over the pages", async ({ page }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const result = await page.evaluate(async () => {
    const { provideHook } = await import("/js/wiring/hooks.js");
    const { activateRememberedTool } = await import("/js/document/after-load.js");
    const passes = [];
    provideHook("syncEditedTextMasksForPage", (pageBox) => passes.push(pageBox.dataset.pageNum));
    activateRememberedTool("default-mode");
    return {
      passes,
      selectLit: document.getElementById("default-mode").classList.contains("active"),
      classes: [...document.querySelectorAll("#pdf-container .page")].map((box) =>
        box.classList.contains("default-mode"),
      ),
    };
  });
  expect(result).toEqual({ passes: ["1", "2"], selectLit: true, classes: [true, true] });
});

test("Select, Edit Text and Search each leave the other modes and light themselves", async ({ page, pageProblems }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await page.evaluate(() => {
    window.__QUILLSPAN_TEST__.isDrawMode = true;
  });
  await page.click("#insert-dropdown-btn");
  await page.click("#edit-text-mode");
  await expect(page.locator("#edit-text-mode")).toHaveClass(/active/);
  expect(
    await page.evaluate(() => [window.__QUILLSPAN_TEST__.isEditTextMode, window.__QUILLSPAN_TEST__.isDrawMode]),
  ).toEqual([true, false]);
  expect(await pageClasses(page)).toEqual([["edit-text-mode"], ["edit-text-mode"]]);

  await page.click("#search-mode");
  await expect(page.locator("#search-modal")).toBeVisible();
  await expect(page.locator("#search-mode")).toHaveClass(/active/);
  await expect(page.locator("#edit-text-mode")).not.toHaveClass(/active/);
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.isEditTextMode)).toBe(false);
  await page.click("#search-mode");
  await expect(page.locator("#search-modal")).toBeHidden();

  await page.evaluate(() => {
    window.__QUILLSPAN_TEST__.isHighlightMode = true;
  });
  await page.click("#default-mode");
  await expect(page.locator("#default-mode")).toHaveClass(/active/);
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.isHighlightMode)).toBe(false);
  expect(await pageClasses(page)).toEqual([["default-mode"], ["default-mode"]]);
  expect(await page.evaluate(() => [...document.querySelectorAll(".toolbar .active")].map((node) => node.id))).toEqual([
    "default-mode",
  ]);
  expect(pageProblems).toEqual([]);
});
