// Nothing typed is cut: a text box (a new one, or the box of an edited
// line) grows only to its page's right edge and wraps there, the page area
// does not scroll sideways, and the export draws every character
// (pdftotext).
import { execFileSync } from "node:child_process";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument } from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";

test.describe.configure({ timeout: 90_000 });

const LONG = "ABCDEFGHIJKLMNOPQRSTUVWXYZ".repeat(3) + " and then some more words that run on well past the edge";

test("a line typed wider than the page wraps inside it and is exported whole", async ({ page, pageProblems }) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  const scrollBefore = await page.evaluate(() => document.querySelector("#pdf-container").scrollLeft);
  await page.click("#insert-dropdown-btn");
  await page.click("#text-mode");
  const box = page.locator(".annotation-text.editing");
  await box.fill(LONG);
  const geometry = await box.evaluate((node) => {
    const pageBox = node.closest(".page").getBoundingClientRect();
    const rect = node.getBoundingClientRect();
    const lineHeight = Number.parseFloat(getComputedStyle(node).fontSize) * 1.2;
    return { right: rect.right, pageRight: pageBox.right, lines: Math.round(rect.height / lineHeight) };
  });
  expect(geometry.right).toBeLessThanOrEqual(geometry.pageRight + 0.5);
  expect(geometry.lines).toBeGreaterThan(1);
  expect(await page.evaluate(() => document.querySelector("#pdf-container").scrollLeft)).toBe(scrollBefore);
  await page.evaluate(() => document.activeElement?.blur());
  const { path } = await downloadExport(page);
  const text = execFileSync("pdftotext", ["-f", "1", "-l", "1", path, "-"], { encoding: "utf8" }).replace(/\s+/gu, "");
  expect(text).toContain(LONG.replace(/\s+/gu, ""));
  expect(pageProblems.filter((line) => !/\[PDF-ENGINE-REPORT\]|Setting up fake worker/u.test(line))).toEqual([]);
});
