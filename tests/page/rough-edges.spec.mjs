// What a new user meets first: Escape closes the toolbar's menus and the
// download options; the find bar starts empty for another document; the
// download group stays clickable beside the automation sidebar; the
// watermark step's slider stands where its label says; the OCR dialog
// offers Close once its run has ended; a new text box keeps its
// placeholder selected after a click, so typing replaces it.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, longDocumentPath, waitForPages } from "./open-helpers.mjs";
import { hoverPane } from "./pages-helpers.mjs";
import { openDocument } from "./export-helpers.mjs";

test.describe.configure({ timeout: 60_000 });

const TWO_PAGES = fixture("text-2-pages.pdf");

test("Escape closes each toolbar menu and the download options, and only them", async ({ page }) => {
  await openDocument(page, TWO_PAGES, 2);
  for (const button of ["#insert-dropdown-btn", "#markup-dropdown-btn", "#page-dropdown-btn"]) {
    await page.click(button);
    const panel = page.locator(`${button} + .toolbar-dropdown-content, ${button} ~ .toolbar-dropdown-content`);
    await expect(panel).toHaveClass(/\bvisible\b/);
    await page.keyboard.press("Escape");
    await expect(panel).not.toHaveClass(/\bvisible\b/);
    await expect(page.locator(button)).toHaveAttribute("aria-expanded", "false");
    await expect(page.locator(button)).toBeFocused();
  }
  await page.click("#dropdown-toggle");
  await expect(page.locator("#dropdown-menu")).toHaveClass(/\bshow\b/);
  await page.keyboard.press("Escape");
  await expect(page.locator("#dropdown-menu")).not.toHaveClass(/\bshow\b/);
  // The document stays open: Escape reached nothing else.
  await expect(page.locator("#pdf-container .page")).toHaveCount(2);
});

test("the find bar is closed and empty once another document is opened", async ({ page }) => {
  await openDocument(page, TWO_PAGES, 2);
  await page.keyboard.press("Control+h");
  await page.fill("#search-input", "quick");
  await page.fill("#replace-input", "slow");
  await expect(page.locator("#search-modal")).toBeVisible();
  await chooseFiles(page, [fixture("text-3-pages.pdf")]);
  await waitForPages(page, 3);
  await expect(page.locator("#search-modal")).toBeHidden();
  expect(await page.inputValue("#search-input")).toBe("");
  expect(await page.inputValue("#replace-input")).toBe("");
  await page.keyboard.press("Control+f");
  await expect(page.locator("#search-modal")).toBeVisible();
  expect(await page.inputValue("#search-input")).toBe("");
});

test("the Download button stays uncovered and clickable while the automation sidebar is open", async ({ page }) => {
  await openDocument(page, TWO_PAGES, 2);
  await page.click("#template-mode");
  await expect(page.locator("#template-sidebar")).toHaveClass(/\bvisible\b/);
  // The sidebar slides in within 0.25 s.
  await page.waitForTimeout(400);
  const hit = await page.evaluate(() => {
    const button = document.getElementById("save-btn").getBoundingClientRect();
    const sidebar = document.getElementById("template-sidebar").getBoundingClientRect();
    const top = document.elementFromPoint(button.left + button.width / 2, button.top + button.height / 2);
    return { onButton: top?.closest("#save-btn") !== null, clear: button.right <= sidebar.left };
  });
  expect(hit).toEqual({ onButton: true, clear: true });
});

test("the watermark step's opacity slider stands at the opacity its label shows", async ({ page }) => {
  await openDocument(page, TWO_PAGES, 2);
  await page.click("#template-mode");
  await page.evaluate(() => {
    window.automationWorkflow = [
      { id: "wm", type: "add-watermark", config: { text: "DRAFT", opacity: 0.3, pages: "all" }, elementIds: [] },
    ];
    window.renderWorkflowList();
  });
  await page.locator('.step-card[data-step-id="wm"] .step-config-btn').click();
  const slider = page.locator('.step-card[data-step-id="wm"] .config-range');
  await expect(slider).toBeVisible();
  expect(await slider.inputValue()).toBe("0.3");
  await expect(page.locator('.step-card[data-step-id="wm"] .config-live-value')).toHaveText("30%");
});

test("a new text box keeps its placeholder selected after a click, so typing replaces it", async ({ page }) => {
  await openDocument(page, TWO_PAGES, 2);
  await page.click("#insert-dropdown-btn");
  await page.click("#text-mode");
  const box = page.locator(".annotation-text.editing");
  await expect(box).toBeFocused();
  const place = await box.boundingBox();
  // A click in the middle of the placeholder, where the caret would land inside it.
  await page.mouse.click(place.x + place.width * 0.4, place.y + place.height / 2);
  await page.keyboard.type("Keep this work");
  await expect(box).toHaveValue("Keep this work");
  // Once typed, a click places the caret as usual.
  const after = await box.boundingBox();
  await page.mouse.click(after.x + 3, after.y + after.height / 2);
  await page.keyboard.type("X");
  expect(await box.inputValue()).not.toBe("X");
  expect(await box.inputValue()).toContain("Keep this work".slice(1));
});

test("the OCR dialog offers Close once a run has ended, and Cancel again when opened anew", async ({ page }) => {
  await page.addInitScript(() => {
    window.__QUILLSPAN_HOST__ = {
      core: {
        async invoke(name) {
          if (name === "is_ocr_available") return { available: true, engine: "fake" };
          // A rejected command ends the run with the dialog left open.
          if (name === "perform_ocr") throw new Error("nothing legible");
          return null;
        },
      },
    };
  });
  await openEditor(page);
  await chooseFiles(page, [TWO_PAGES]);
  await waitForPages(page, 2);
  await page.click("#page-dropdown-btn");
  await page.click("#ocr-btn");
  await expect(page.locator("#ocr-cancel")).toHaveText("Cancel");
  await page.click("#ocr-start");
  await expect(page.locator("#ocr-status")).toContainText("nothing legible");
  await expect(page.locator("#ocr-cancel")).toHaveText("Close");
  await page.click("#ocr-cancel");
  await expect(page.locator("#ocr-modal")).toBeHidden();
  await page.click("#page-dropdown-btn");
  await page.click("#ocr-btn");
  await expect(page.locator("#ocr-cancel")).toHaveText("Cancel");
});

// Down the page: across it, a page narrower than the area stays centred in it.
test("Ctrl+wheel zoom keeps the point under the pointer under it, in and out", async ({ page }) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  // Page 2 in view, the pointer two thirds down and a third across the page area.
  await page.evaluate(() => {
    const area = document.getElementById("pdf-container");
    const second = document.querySelector('#pdf-container .page[data-page-num="2"]');
    area.scrollTop += second.getBoundingClientRect().top - area.getBoundingClientRect().top - 40;
  });
  const area = await page.locator("#pdf-container").boundingBox();
  const pointer = { x: area.x + area.width / 3, y: area.y + area.height * 0.66 };
  // The page under the pointer and the point's fractions of it.
  const underPointer = () =>
    page.evaluate(({ x, y }) => {
      for (const box of document.querySelectorAll("#pdf-container .page")) {
        const rect = box.getBoundingClientRect();
        if (y >= rect.top && y <= rect.bottom)
          return { page: box.dataset.pageNum, fx: (x - rect.left) / rect.width, fy: (y - rect.top) / rect.height };
      }
      return null;
    }, pointer);
  await page.mouse.move(pointer.x, pointer.y);
  const before = await underPointer();
  expect(before).not.toBeNull();
  for (const deltaY of [-100, -100, 100]) {
    const zoom = await page.evaluate(() => window.currentZoom);
    await page.keyboard.down("Control");
    await page.mouse.wheel(0, deltaY);
    await page.keyboard.up("Control");
    await expect.poll(() => page.evaluate(() => window.currentZoom)).not.toBe(zoom);
    const after = await underPointer();
    expect(after?.page).toBe(before.page);
    expect(Math.abs(after.fy - before.fy), `down the page after ${deltaY}`).toBeLessThan(0.01);
  }
});

test("thumbnails scrolled to far down a long file render before the ones passed on the way", async ({ page }) => {
  await openDocument(page, await longDocumentPath(), 300);
  await hoverPane(page);
  // Every thumbnail in the pane's view, and those rendered, by original page number.
  const state = () =>
    page.evaluate(() => {
      const pane = document.getElementById("preview-pane").getBoundingClientRect();
      const items = [...document.querySelectorAll("#preview-pane .preview-item")];
      const inView = items.filter((item) => {
        const rect = item.getBoundingClientRect();
        return rect.bottom > pane.top && rect.top < pane.bottom;
      });
      return {
        inView: inView.map((item) => Number(item.dataset.originalPage)),
        rendered: items
          .filter((item) => item.dataset.thumbnailState === "rendered")
          .map((item) => Number(item.dataset.originalPage)),
      };
    });
  // Down the pane a view at a time, as a fast scroll passes, to its end.
  const steps = await page.evaluate(() => {
    const pane = document.getElementById("preview-pane");
    return Math.ceil((pane.scrollHeight - pane.clientHeight) / pane.clientHeight);
  });
  for (let step = 1; step <= steps; step++) {
    await page.evaluate(() => {
      const pane = document.getElementById("preview-pane");
      pane.scrollTop += pane.clientHeight;
    });
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  }
  const { inView } = await state();
  expect(inView.at(-1)).toBe(300);
  // From the scroll's end on: the order in which thumbnails are drawn.
  await page.evaluate(() => {
    window.__drawnAfterScroll = [];
    new MutationObserver((records) => {
      for (const record of records) window.__drawnAfterScroll.push(Number(record.target.dataset.originalPage));
    }).observe(document.getElementById("preview-pane"), {
      subtree: true,
      attributes: true,
      attributeFilter: ["data-thumbnail-state"],
    });
  });
  const inViewRendered = async () => (await state()).rendered.filter((original) => inView.includes(original)).length;
  await expect.poll(inViewRendered, { timeout: 30_000 }).toBe(inView.length);
  // Before the last of those in view, only a thumbnail already under way may come from the ones passed.
  const drawn = await page.evaluate(() => window.__drawnAfterScroll);
  const lastInView = Math.max(...inView.map((original) => drawn.indexOf(original)));
  const passedFirst = drawn.slice(0, lastInView + 1).filter((original) => !inView.includes(original));
  expect(passedFirst.length, `drawn before the ones in view: ${passedFirst.join(", ")}`).toBeLessThanOrEqual(1);
});

test("every step card draws its icon from the shipped icon set, never a character the fonts may lack", async ({
  page,
}) => {
  await openDocument(page, TWO_PAGES, 2);
  await page.click("#template-mode");
  const drawn = await page.evaluate(async () => {
    const { STEP_TYPES } = await import("/js/automation/step-types.js");
    window.automationWorkflow = Object.keys(STEP_TYPES).map((type, index) => ({
      id: `s${index}`,
      type,
      config: {},
      elementIds: [],
    }));
    window.renderWorkflowList();
    return [...document.querySelectorAll("#step-list .step-card .step-icon")].map((icon) => ({
      svg: icon.querySelector("svg.icon path")?.getAttribute("d")?.length > 0,
      text: icon.textContent,
    }));
  });
  expect(drawn.length).toBeGreaterThan(30);
  expect(drawn.filter((icon) => !icon.svg || icon.text !== "")).toEqual([]);
});
