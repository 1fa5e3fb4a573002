// Narrow layouts: the toolbar docks at the bottom, the download group gives
// way to an open menu, and in the smallest layout menus open from the body.
import { test, expect, openEditor } from "./support/fixtures.mjs";

async function openEditing(page, width) {
  await page.setViewportSize({ width, height: 800 });
  await openEditor(page);
  await page.evaluate(() => {
    document.querySelector(".container").classList.add("with-pdf");
    window.__QUILLSPAN_TEST__.showEditorControls();
  });
}

test("at 700 px the toolbar docks at the bottom and an open menu hides the download group", async ({ page }) => {
  await openEditing(page, 700);
  const toolbar = await page.locator(".toolbar").boundingBox();
  expect(toolbar.y + toolbar.height).toBe(800);
  await expect(page.locator("#mobile-zoom-in")).toBeVisible();
  await expect(page.locator("#toggle-preview")).toBeVisible();

  const group = page.locator(".top-buttons");
  await expect(group).toHaveCSS("opacity", "1");
  await page.click("#insert-dropdown-btn");
  await expect(page.locator("#insert-dropdown-content")).toBeVisible();
  await expect(group).toHaveCSS("opacity", "0");
  await expect(group).toHaveCSS("pointer-events", "none");
  await page.click("#insert-dropdown-btn");
  await expect(group).toHaveCSS("opacity", "1");
});

test("at 420 px menus live in the body and open centred above the toolbar", async ({ page }) => {
  await openEditing(page, 420);
  const parents = await page.evaluate(() =>
    [...document.querySelectorAll(".toolbar-dropdown-content")].map((panel) => [
      panel.parentElement.localName,
      panel.dataset.menuIndex,
    ]),
  );
  expect(parents).toEqual([
    ["body", "0"],
    ["body", "1"],
    ["body", "2"],
  ]);

  await page.click("#page-dropdown-btn");
  const panel = page.locator("#page-dropdown-content");
  await expect(panel).toBeVisible();
  const box = await panel.boundingBox();
  const toolbarTop = (await page.locator(".toolbar").boundingBox()).y;
  expect(Math.round(box.y + box.height)).toBe(Math.round(toolbarTop - 10));
  expect(Math.abs(box.x + box.width / 2 - 210)).toBeLessThanOrEqual(1);

  await page.mouse.click(200, 100);
  await expect(panel).toBeHidden();
});

test("at the desktop window's minimum width the chrome fits on one row", async ({ page }) => {
  await openEditing(page, 800);
  const toolbar = await page.locator(".toolbar").boundingBox();
  const group = await page.locator(".top-buttons").boundingBox();
  const logo = await page.locator(".logo").boundingBox();
  expect(toolbar.x).toBeGreaterThan(logo.x + logo.width);
  expect(toolbar.x + toolbar.width).toBeLessThan(group.x);
});
