// Theme: applied from storage before the first paint, normalised and stored
// back once the markup is loaded, switched by the theme button.
import { test, expect, openEditor } from "./support/fixtures.mjs";

const LIGHT_BACKGROUND = "rgb(245, 246, 248)";
const DARK_BACKGROUND = "rgb(30, 31, 34)";

// Records every value the root's data-theme takes, from before any page script.
function watchTheme(stored) {
  if (stored !== null) localStorage.setItem("quillspan-theme", stored);
  else localStorage.removeItem("quillspan-theme");
  window.__themeHistory = [];
  new MutationObserver(() => {
    window.__themeHistory.push(document.documentElement.getAttribute("data-theme"));
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ["data-theme"] });
}

const CASES = [
  // stored, values data-theme takes, final theme, stored afterwards, label, title, background
  [null, ["light", "light"], "light", "light", "Light", "Switch to Dark Mode", LIGHT_BACKGROUND],
  ["light", ["light", "light"], "light", "light", "Light", "Switch to Dark Mode", LIGHT_BACKGROUND],
  ["dark", ["dark", "dark"], "dark", "dark", "Dark", "Switch to Light Mode", DARK_BACKGROUND],
  ["solarized", ["solarized", "dark"], "dark", "dark", "Dark", "Switch to Light Mode", DARK_BACKGROUND],
];

for (const [stored, history, theme, storedAfter, label, title, background] of CASES) {
  test(`stored ${JSON.stringify(stored)} starts ${theme}`, async ({ page }) => {
    await page.addInitScript(watchTheme, stored);
    await openEditor(page);
    const state = await page.evaluate(() => ({
      history: window.__themeHistory,
      stored: localStorage.getItem("quillspan-theme"),
      label: document.getElementById("theme-toggle-label").textContent,
      title: document.getElementById("theme-toggle").title,
      background: getComputedStyle(document.body).backgroundColor,
      scheme: getComputedStyle(document.documentElement).colorScheme,
    }));
    expect(state).toEqual({ history, stored: storedAfter, label, title, background, scheme: theme });
  });
}

test("the theme button switches and stores the other theme, with its icon", async ({ page }) => {
  await page.addInitScript(watchTheme, null);
  await openEditor(page);
  await page.evaluate(() => window.__QUILLSPAN_TEST__.showEditorControls());
  const toggle = page.locator("#theme-toggle");
  await expect(toggle.locator(".icon-sun")).toBeVisible();
  await expect(toggle.locator(".icon-moon")).toBeHidden();

  await toggle.click();
  await expect(page.locator("html")).toHaveAttribute("data-theme", "dark");
  expect(await page.evaluate(() => localStorage.getItem("quillspan-theme"))).toBe("dark");
  await expect(toggle).toHaveAttribute("title", "Switch to Light Mode");
  await expect(page.locator("#theme-toggle-label")).toHaveText("Dark");
  await expect(toggle.locator(".icon-moon")).toBeVisible();
  await expect(toggle.locator(".icon-sun")).toBeHidden();

  // A missing data-theme counts as dark, so the button goes to light.
  await page.evaluate(() => document.documentElement.removeAttribute("data-theme"));
  await toggle.click();
  await expect(page.locator("html")).toHaveAttribute("data-theme", "light");
  await expect(page.locator("body")).toHaveCSS("background-color", LIGHT_BACKGROUND);
});

test("palette values of both themes", async ({ page }) => {
  await openEditor(page);
  const read = () =>
    page.evaluate(() => {
      const style = getComputedStyle(document.documentElement);
      return ["--bg-base", "--text-primary", "--modal-bg", "--table-header-bg", "--primary-color"].map((name) =>
        style.getPropertyValue(name).trim(),
      );
    });
  expect(await read()).toEqual(["#ffffff", "#111827", "#ffffff", "#f1f5f9", "#3498db"]);
  await page.evaluate(() => window.__QUILLSPAN_TEST__.applyTheme("dark"));
  expect(await read()).toEqual(["#2b2d31", "#ececef", "#313338", "#2b2d31", "#3498db"]);
});
