// Toolbar behaviour: menus, collapse and its T shortcut, the editing chrome,
// New with its unsaved-changes question, and the size report.
import { test, expect, openEditor } from "./support/fixtures.mjs";

const UNSAVED_QUESTION = "You have unsaved changes. Are you sure you want to start a new file?";

test.beforeEach(async ({ page }) => {
  await openEditor(page);
  await page.evaluate(() => {
    document.querySelector(".container").classList.add("with-pdf");
    document.getElementById("dropzone").style.display = "none";
    window.__QUILLSPAN_TEST__.showEditorControls();
    window.__QUILLSPAN_TEST__.toolbarButtons.forEach((button) => (button.disabled = false));
  });
});

test("opening one menu closes the others; outside clicks and items close them", async ({ page }) => {
  const panel = (name) => page.locator(`#${name}-dropdown-content`);
  await page.click("#page-dropdown-btn");
  await expect(panel("page")).toBeVisible();
  await page.click("#insert-dropdown-btn");
  await expect(panel("insert")).toBeVisible();
  await expect(panel("page")).toBeHidden();
  await expect(page.locator("#insert-dropdown-btn")).toHaveAttribute("aria-expanded", "true");
  await expect(page.locator("#page-dropdown-btn")).toHaveAttribute("aria-expanded", "false");

  await page.click("#insert-dropdown-btn");
  await expect(panel("insert")).toBeHidden();

  await page.click("#markup-dropdown-btn");
  await page.mouse.click(600, 600);
  await expect(panel("markup")).toBeHidden();

  await page.click("#page-dropdown-btn");
  await page.click("#rotate-mode");
  await expect(panel("page")).toBeHidden();
});

test("picker items close their menu only after a short delay", async ({ page }) => {
  await page.click("#markup-dropdown-btn");
  const closedAt = await page.evaluate(async () => {
    const panel = document.getElementById("markup-dropdown-content");
    document.getElementById("highlight-mode").click();
    const openRightAfter = panel.classList.contains("visible");
    await new Promise((resolve) => setTimeout(resolve, 200));
    return { openRightAfter, openLater: panel.classList.contains("visible") };
  });
  expect(closedAt).toEqual({ openRightAfter: true, openLater: false });
});

test("T typed in a text field types the letter and leaves the toolbar", async ({ page }) => {
  await page.evaluate(() => {
    document.getElementById("text-controls").classList.add("show");
    const area = document.createElement("div");
    area.id = "editable";
    area.contentEditable = "true";
    area.style.cssText = "position:fixed;left:20px;top:300px;width:200px;height:40px;z-index:5000";
    document.body.appendChild(area);
  });
  await page.fill("#font-size", "");
  await page.locator("#pdf-password").evaluate((el) => (el.closest(".plain-modal").style.display = "block"));
  await page.locator("#pdf-password").pressSequentially("tT");
  await expect(page.locator("#pdf-password")).toHaveValue("tT");
  await page.locator("#editable").pressSequentially("Tt");
  await expect(page.locator("#editable")).toHaveText("Tt");
  await expect(page.locator(".toolbar")).not.toHaveClass(/collapsed/);
});

test("T elsewhere, with or without modifiers, collapses and expands the toolbar", async ({ page }) => {
  await page.mouse.click(600, 700);
  await page.keyboard.press("t");
  await expect(page.locator(".toolbar")).toHaveClass(/collapsed/);
  await expect(page.locator("body")).toHaveClass(/toolbar-collapsed/);
  await expect(page.locator("#pdf-container")).toHaveCSS("top", "30px");
  await expect(page.locator("#toolbar-toggle")).toBeVisible();
  await expect(page.locator("#new-file-btn")).toBeHidden();

  await page.keyboard.press("Shift+T");
  await expect(page.locator(".toolbar")).not.toHaveClass(/collapsed/);
  await expect(page.locator("#pdf-container")).toHaveCSS("top", "90px");

  await page.keyboard.press("Meta+t");
  await expect(page.locator(".toolbar")).toHaveClass(/collapsed/);
  await page.click("#toolbar-toggle");
  await expect(page.locator(".toolbar")).not.toHaveClass(/collapsed/);
});

test("New without unsaved changes resets at once", async ({ page }) => {
  let asked = 0;
  page.on("dialog", (dialog) => {
    asked += 1;
    dialog.dismiss();
  });
  await expect(page.locator(".logo")).toHaveClass(/compact/);
  await page.click("#new-file-btn");
  expect(asked).toBe(0);
  await expect(page.locator(".toolbar")).toBeHidden();
  await expect(page.locator(".top-buttons")).toBeHidden();
  await expect(page.locator(".controls-wrapper")).toBeHidden();
  await expect(page.locator(".logo")).not.toHaveClass(/compact/);
  await expect(page.locator("#dropzone")).toBeVisible();
  await expect(page.locator(".container")).not.toHaveClass(/with-pdf/);
});

for (const [answer, resets] of [
  ["dismiss", false],
  ["accept", true],
]) {
  test(`New with unsaved changes asks, and a ${answer} ${resets ? "resets" : "keeps the document"}`, async ({
    page,
  }) => {
    const questions = [];
    page.on("dialog", (dialog) => {
      questions.push([dialog.type(), dialog.message()]);
      dialog[answer]();
    });
    await page.evaluate(() => (window.hasUnsavedChanges = true));
    await page.click("#new-file-btn");
    expect(questions).toEqual([["confirm", UNSAVED_QUESTION]]);
    await expect(page.locator(".container")).toHaveClass(resets ? /^container$/ : /with-pdf/);
    expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(!resets);
  });
}

test("Ctrl+N and Cmd+N run New, also asking first", async ({ page }) => {
  const questions = [];
  page.on("dialog", (dialog) => {
    questions.push(dialog.message());
    dialog.dismiss();
  });
  await page.evaluate(() => (window.hasUnsavedChanges = true));
  await page.keyboard.press("Control+n");
  await page.keyboard.press("Meta+N");
  expect(questions).toEqual([UNSAVED_QUESTION, UNSAVED_QUESTION]);
  await page.evaluate(() => (window.hasUnsavedChanges = false));
  await page.keyboard.press("Control+n");
  await expect(page.locator("#dropzone")).toBeVisible();
});

test("the page reports its height to the parent frame when it changes size", async ({ page }) => {
  const message = await page.evaluate(
    () =>
      new Promise((resolve) => {
        window.addEventListener("message", (event) => {
          if (event.data?.type === "resize" && event.data.height >= 3000) resolve(event.data);
        });
        const tall = document.createElement("div");
        tall.style.height = "3000px";
        document.body.appendChild(tall);
      }),
  );
  const height = await page.evaluate(() => document.documentElement.scrollHeight);
  expect(message).toEqual({ type: "resize", height });
});
