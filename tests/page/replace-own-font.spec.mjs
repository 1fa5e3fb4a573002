// Replace All and Edit Text on a pdflatex paper, through the find bar and the
// Edit Text tool, then exported: where the document's own font can show the
// new words they are written in it (no font added, the words' fonts the
// original ones, the page's text in its order); where it cannot, the box
// takes the face mapped from the PDF font (bold Times gives Liberation
// Serif Bold) and is drawn in it.
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument } from "./export-helpers.mjs";

test.describe.configure({ timeout: 120_000 });

const PAPER = fileURLToPath(new URL("../fixtures/text-edit/paper.pdf", import.meta.url));

const pdffonts = (path) =>
  execFileSync("pdffonts", [path], { encoding: "utf8" })
    .split("\n")
    .slice(2)
    .filter((line) => line.trim() !== "")
    .map((line) => line.split(/\s+/u)[0])
    .sort();
const pdftotext = (path) => execFileSync("pdftotext", ["-enc", "UTF-8", path, "-"], { encoding: "utf8" });

/** Font name of each word of page 1 in mutool's structured text: {word: [fonts]}. */
function wordFonts(path) {
  const xml = execFileSync("mutool", ["draw", "-q", "-F", "stext", "-o", "-", path, "1"], { encoding: "utf8" });
  const fonts = {};
  let font = "";
  let word = "";
  let used = new Set();
  const close = () => {
    if (word) fonts[word] = [...new Set([...(fonts[word] ?? []), ...used])];
    word = "";
    used = new Set();
  };
  for (const line of xml.split("\n")) {
    const named = /<font name="([^"]*)"/u.exec(line);
    if (named) font = named[1];
    if (line.startsWith("</line")) close();
    const char = / c="([^"]*)"\/>/u.exec(line);
    if (!char) continue;
    if (char[1].trim() === "") close();
    else {
      word += char[1];
      used.add(font);
    }
  }
  close();
  return fonts;
}

const fill = (page, selector, text) => page.fill(selector, text);

test("Replace All and Edit Text write the words in the paper's own fonts", async ({ page }) => {
  await openDocument(page, PAPER, 1);
  await page.keyboard.press("Control+h");
  await fill(page, "#search-input", "sieve");
  await expect(page.locator("#search-results-count")).toHaveText("1 / 5");
  await fill(page, "#replace-input", "filter");
  await page.click("#replace-all");
  await expect(page.locator("#search-input")).toHaveValue("");
  await page.keyboard.press("Escape");

  await page.click("#insert-dropdown-btn");
  await page.click("#edit-text-mode");
  await page.locator('.page[data-page-num="1"] .textLayer > span', { hasText: "no smaller prime" }).click();
  const box = page.locator(".annotation-text.editing");
  await expect(box).toBeFocused();
  const original = await box.inputValue();
  await box.fill(original.replace("smaller", "larger"));
  await page.evaluate(() => document.activeElement?.blur());

  const { path } = await downloadExport(page);
  expect(pdffonts(path)).toEqual(pdffonts(PAPER));
  const expected = pdftotext(PAPER).split("sieve").join("filter").replace("no smaller prime", "no larger prime");
  expect(pdftotext(path)).toBe(expected);
  const before = wordFonts(PAPER);
  const after = wordFonts(path);
  expect(after["filter"]).toEqual(before["sieve"]);
  expect(after["larger"]).toEqual(before["smaller"]);
  expect(after["bitops-nfilter-bits"]).toEqual(before["bitops-nsieve-bits"]);
});

test("a word the bold subset cannot show is drawn in Liberation Serif Bold, black", async ({ page }) => {
  await openDocument(page, PAPER, 1);
  await page.keyboard.press("Control+h");
  await fill(page, "#search-input", "program:");
  await expect(page.locator("#search-results-count")).toHaveText("1 / 1");
  await fill(page, "#replace-input", "quiz:");
  await page.click("#replace-all");
  await expect(page.locator("#search-input")).toHaveValue("");
  const record = await page.evaluate(() => {
    const [box] = window.annotations.get(1);
    return { fontFamily: box.fontFamily, fontWeight: box.fontWeight, color: box.color };
  });
  expect(record.fontFamily).toBe("timesnewroman");
  expect(record.fontWeight).toBe("bold");
  expect(record.color).toBe("rgb(0, 0, 0)");

  const { path } = await downloadExport(page);
  const fonts = pdffonts(path);
  expect(
    fonts.some((name) => /LiberationSerif-Bold/u.test(name)),
    fonts.join(" "),
  ).toBe(true);
  expect(wordFonts(path)["quiz:"]?.[0]).toMatch(/LiberationSerif-Bold/u);
  expect(pdftotext(path)).toContain("quiz:");
  expect(pdftotext(path)).not.toContain("program:");
});
