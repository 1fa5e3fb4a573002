// A pdflatex page with hyperref links in magenta (a CMYK fill): Replace All
// keeps the replaced words' colour in the editor's box and in the export,
// also for a link word inside a line of black text, and a box that grows
// past the line's end wraps at the page's right margin instead of running
// on to the page edge; Edit Text takes a click on the link's words. Judged
// by mutool's structured text (colours) and pdftotext's word boxes (the
// right margin).
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument } from "./export-helpers.mjs";

test.describe.configure({ timeout: 120_000 });

const LINK = fileURLToPath(new URL("../fixtures/text-edit/magenta-link.pdf", import.meta.url));

/** Each character of page 1 in mutool's structured text: its colour and text. */
function characters(path) {
  const xml = execFileSync("mutool", ["draw", "-q", "-F", "stext", "-o", "-", path, "1"], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  });
  return [...xml.matchAll(/color="([^"]*)" c="([^"]*)"/gu)].map((found) => ({ color: found[1], c: found[2] }));
}

/** The colours mutool gives the first run of characters spelling `text`. */
function coloursOf(chars, text) {
  const joined = chars.map((char) => char.c).join("");
  const at = joined.indexOf(text);
  return at < 0 ? null : [...new Set(chars.slice(at, at + text.length).map((char) => char.color))];
}

/** pdftotext's words with their right ends. */
function words(path) {
  const html = execFileSync("pdftotext", ["-bbox", path, "-"], { encoding: "utf8" });
  return [...html.matchAll(/<word xMin="[\d.]+" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)<\/word>/gu)].map(
    (found) => ({ xMax: Number(found[1]), text: found[2] }),
  );
}

const parse = (css) => css.match(/\d+/gu).slice(0, 3).map(Number);

const CASES = [
  // The whole line is the link: the box, longer than the line, wraps at the right margin.
  { find: "chart", replace: "diagrams and pictures", text: "diagrams and pictures" },
  // A link word inside black text: the box takes the link's colour, not the line's first letter's.
  { find: "summary", replace: "overview", text: "overview" },
];

for (const { find, replace, text } of CASES) {
  test(`Replace All "${find}" → "${replace}" keeps the link's magenta and the right margin`, async ({ page }) => {
    await openDocument(page, LINK, 1);
    await page.keyboard.press("Control+h");
    await page.fill("#search-input", find);
    await expect(page.locator("#search-results-count")).toHaveText("1 / 1");
    await page.fill("#replace-input", replace);
    await page.click("#replace-all");
    await expect(page.locator("#search-input")).toHaveValue("");
    const box = page.locator(".annotation-text");
    await expect(box).toHaveCount(1);
    // The colour the rendering library fills the link's letters with (its conversion of the CMYK fill).
    const magenta = await page.evaluate(async () => {
      const { getPdfjsLib } = await import("/js/render/pdfjs-setup.js");
      const { textSourceOfSpan } = await import("/js/render/text-layer.js");
      const span = document.querySelector('.page[data-page-num="1"] .textLayer > span');
      const { fnArray, argsArray } = await textSourceOfSpan(span).page.getOperatorList();
      const fills = fnArray.flatMap((fn, index) =>
        fn === getPdfjsLib().OPS.setFillRGBColor ? [argsArray[index][0]] : [],
      );
      const hex = fills.find((fill) => fill !== "#000000");
      return `rgb(${[1, 3, 5].map((at) => Number.parseInt(hex.slice(at, at + 2), 16)).join(", ")})`;
    });
    const [r, g, b] = parse(magenta);
    expect(r - g > 150 && b - g > 80, magenta).toBe(true);
    await expect.poll(() => box.evaluate((node) => getComputedStyle(node).color)).toBe(magenta);
    const rightEdges = () =>
      box.evaluate((node) => {
        const pageBox = node.closest(".page");
        const spans = [...pageBox.querySelectorAll(".textLayer > span")].filter((span) => span.textContent.trim());
        const left = pageBox.getBoundingClientRect().left;
        return {
          box: node.getBoundingClientRect().right - left,
          text: Math.max(...spans.map((span) => span.getBoundingClientRect().right - left)),
        };
      });
    const atOne = await rightEdges();
    expect(atOne.box, JSON.stringify(atOne)).toBeLessThanOrEqual(atOne.text + 2);
    // The margin follows the zoom.
    await page.evaluate(() => {
      window.currentZoom = 2;
      window.__QUILLSPAN_TEST__.updateZoom(false);
    });
    await expect.poll(async () => (await rightEdges()).text).toBeGreaterThan(atOne.text * 1.9);
    const atTwo = await rightEdges();
    expect(atTwo.box, JSON.stringify(atTwo)).toBeLessThanOrEqual(atTwo.text + 4);

    const { path } = await downloadExport(page);
    // mutool converts the CMYK fill without a colour profile: pure magenta, as the original's link.
    const linkColours = coloursOf(characters(LINK), find);
    expect(linkColours).toEqual(["#ff00ff"]);
    const exported = characters(path);
    for (const word of text.split(" ")) expect(coloursOf(exported, word), word).toEqual(linkColours);
    // Every word of the export, the replacement's included, ends inside the original's right margin.
    const margin = Math.max(...words(LINK).map((word) => word.xMax));
    const after = words(path);
    for (const word of text.split(" ")) expect(after.map((found) => found.text)).toContain(word);
    for (const word of after) expect(word.xMax, word.text).toBeLessThanOrEqual(margin + 1);
  });
}

test("Edit Text on the link line keeps its magenta and wraps longer text at the right margin", async ({ page }) => {
  await openDocument(page, LINK, 1);
  await page.click("#insert-dropdown-btn");
  await page.click("#edit-text-mode");
  await page.locator('.page[data-page-num="1"] .textLayer > span', { hasText: "Read the quarterly" }).click();
  const box = page.locator(".annotation-text");
  await expect(box).toHaveCount(1);
  await page.keyboard.press("End");
  await page.keyboard.type(" and more words");
  await page.evaluate(() => document.activeElement?.blur());
  await expect.poll(() => box.evaluate((node) => getComputedStyle(node).color)).toBe("rgb(251, 49, 153)");
  const edges = await box.evaluate((node) => {
    const pageBox = node.closest(".page");
    const span = [...pageBox.querySelectorAll(".textLayer > span")].find((one) => one.textContent.startsWith("Read"));
    const left = pageBox.getBoundingClientRect().left;
    return { box: node.getBoundingClientRect().right - left, line: span.getBoundingClientRect().right - left };
  });
  expect(edges.box, JSON.stringify(edges)).toBeLessThanOrEqual(edges.line + 2);
});
