// The automation sidebar: opening and closing, the add-step menu, the step
// cards and their deletion, the run button's texts, hostile step texts,
// reordering, Escape and page-range previews. Placement, the CSV handlers
// and the batch run are reached on window; where one is not on the page
// yet, the test puts a small double there.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { sheetsPath } from "./pages-helpers.mjs";

async function openDocument(page, pages = 3) {
  await openEditor(page);
  await chooseFiles(page, [await sheetsPath(pages)]);
  await waitForPages(page, pages);
}

const sidebar = (page) => page.locator("#template-sidebar");
const cards = (page) => page.locator("#step-list .step-card");

async function openSidebar(page) {
  await page.click("#template-mode");
  await expect(sidebar(page)).toHaveClass(/\bvisible\b/);
}

async function addFromMenu(page, label) {
  await page.click("#add-step-btn");
  await page.locator("#add-step-menu .add-step-option", { hasText: label }).click();
}

test.describe("opening, the menu and the cards", () => {
  test("the toolbar button opens the sidebar; ×, the button and Escape close it", async ({ page, pageProblems }) => {
    await openDocument(page);
    await openSidebar(page);
    await expect(page.locator("body")).toHaveClass(/\btemplate-mode-active\b/);
    await expect(page.locator("#template-mode")).toHaveClass(/\bactive\b/);
    await expect(page.locator("#workflow-empty")).toBeVisible();
    await expect(page.locator("#workflow-empty")).toHaveText("No steps yet");
    // Slid in along the right edge, 280 px wide.
    await expect.poll(async () => {
      const box = await sidebar(page).boundingBox();
      return [Math.round(box.width), Math.round(box.x + box.width)];
    }).toEqual([280, 1200]);

    await page.click("#template-exit-btn");
    await expect(sidebar(page)).not.toHaveClass(/\bvisible\b/);
    await expect(page.locator("body")).not.toHaveClass(/\btemplate-mode-active\b/);
    await openSidebar(page);
    await page.click("#template-mode");
    await expect(sidebar(page)).not.toHaveClass(/\bvisible\b/);
    await openSidebar(page);
    await page.keyboard.press("Escape");
    await expect(sidebar(page)).not.toHaveClass(/\bvisible\b/);
    expect(await page.evaluate(() => window.automationMode)).toBe(false);
    expect(pageProblems).toEqual([]);
  });

  test("Escape cancels a pending placement first and closes the sidebar only after", async ({ page }) => {
    await openDocument(page, 1);
    await openSidebar(page);
    await page.evaluate(() => {
      window.__cancelled = 0;
      window.placementMode = { stepId: "s", type: "add-text" };
      // Placement's cancel, while placement is not on the page: it ends the mode.
      if (typeof window.cancelPendingAction !== "function") {
        window.cancelPendingAction = () => { window.__cancelled += 1; window.placementMode = null; };
      }
    });
    await page.keyboard.press("Escape");
    await expect(sidebar(page)).toHaveClass(/\bvisible\b/);
    expect(await page.evaluate(() => window.placementMode)).toBeNull();
    await page.keyboard.press("Escape");
    await expect(sidebar(page)).not.toHaveClass(/\bvisible\b/);
  });

  test("the menu lists its sections, hides on an outside click, and adds, numbers and deletes steps", async ({ page }) => {
    await openDocument(page, 1);
    await openSidebar(page);
    await page.click("#add-step-btn");
    await expect(page.locator("#add-step-menu")).toBeVisible();
    await expect(page.locator("#add-step-menu .add-step-section-title"))
      .toHaveText(["Insert", "Shapes", "Markup", "Page", "Document", "Extract", "Data"]);
    await expect(page.locator("#auto-ocr-btn")).toBeHidden();
    await page.mouse.click(600, 400);
    await expect(page.locator("#add-step-menu")).toBeHidden();

    await addFromMenu(page, "⊡ Flatten");
    await addFromMenu(page, "📦 Compress");
    await expect(page.locator("#add-step-menu")).toBeHidden();
    await expect(cards(page)).toHaveCount(2);
    await expect(page.locator("#workflow-empty")).toBeHidden();
    await expect(cards(page).locator(".step-number")).toHaveText(["1", "2"]);
    await expect(cards(page).locator(".step-name")).toHaveText(["Flatten PDF", "Compress"]);
    await expect(cards(page).locator(".step-summary")).toHaveText(["Bake all annotations", "medium compression"]);
    await expect(cards(page).nth(1)).toHaveClass(/\bselected\b/);
    await expect(cards(page).nth(0)).not.toHaveClass(/\bselected\b/);

    // An empty Flatten step goes without asking.
    const dialogs = recordDialogs(page);
    await cards(page).nth(0).locator(".step-delete-btn").click();
    await expect(cards(page)).toHaveCount(1);
    expect(dialogs).toEqual([]);
    await expect(cards(page).locator(".step-number")).toHaveText(["1"]);
    expect(await page.evaluate(() => window.automationWorkflow.map((step) => step.type))).toEqual(["compress"]);
  });

  test("a Text step with text asks before it is deleted, and stays on Cancel", async ({ page }) => {
    await openDocument(page, 1);
    await openSidebar(page);
    const id = await page.evaluate(() => {
      const step = window.addStep("add-text");
      window.updateStep(step.id, { text: "Hello" });
      return step.id;
    });
    const asked = [];
    page.once("dialog", async (dialog) => { asked.push(dialog.message()); await dialog.dismiss(); });
    await cards(page).first().locator(".step-delete-btn").click();
    await expect.poll(() => asked).toEqual(['Delete "Add Text" step? This cannot be undone.']);
    expect(await page.evaluate((stepId) => window.automationWorkflow.some((step) => step.id === stepId), id)).toBe(true);
    page.once("dialog", (dialog) => dialog.accept());
    await cards(page).first().locator(".step-delete-btn").click();
    await expect(cards(page)).toHaveCount(0);
  });
});
