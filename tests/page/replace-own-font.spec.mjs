// Replace All and Edit Text on a pdflatex paper, through the find bar and the
// Edit Text tool, then exported: where the document's own font can show the
// new words they are written in it (no font added, the words' fonts the
// original ones, the page's text in its order); where it cannot, the box
// takes the face mapped from the PDF font (bold Times gives Liberation
// Serif Bold) and is drawn in it. Once committed, a box the export writes in
// place is shown in the paper's own face, as the export draws it.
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
  // The stream's fill colour replaces the colour sampled from the canvas once the library has read the page's operators.
  await expect.poll(() => page.evaluate(() => window.annotations.get(1)[0].color)).toBe("rgb(0, 0, 0)");
  // The subset lacks the new letters, so the committed box keeps the face the export draws it in.
  const face = await page.evaluate(() => getComputedStyle(window.annotations.get(1)[0].textarea).fontFamily);
  expect(face.split(",")[0].replace(/["']/gu, "").trim()).toBe("timesnewroman-bold");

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

// Of two PNG crops of the same size: how far their ink differs (the sum of
// the differences of their darkness, each smoothed over three by three
// pixels, over the sum of their darkness, at the best offset of at most
// two pixels across and one down, so that the two renderers' placing of
// strokes to a part of a pixel does not count), each crop's ink width and
// the mean colour of its ink (pixels darker than mid grey).
async function compareInk(page, shown, exported) {
  return page.evaluate(
    async ([a, b]) => {
      const pixels = async (base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext("2d");
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, bitmap.width, bitmap.height);
      };
      const read = ({ width, height, data }) => {
        const dark = new Float32Array(width * height);
        const sum = [0, 0, 0];
        let count = 0;
        let [minX, maxX] = [Infinity, -Infinity];
        for (let i = 0; i < dark.length; i += 1) {
          const [r, g, b] = data.slice(i * 4, i * 4 + 3);
          dark[i] = 1 - (0.3 * r + 0.59 * g + 0.11 * b) / 255;
          if (dark[i] < 0.5) continue;
          [sum[0], sum[1], sum[2]] = [sum[0] + r, sum[1] + g, sum[2] + b];
          count += 1;
          minX = Math.min(minX, i % width);
          maxX = Math.max(maxX, i % width);
        }
        const smooth = new Float32Array(width * height);
        for (let y = 1; y < height - 1; y += 1) {
          for (let x = 1; x < width - 1; x += 1) {
            let total = 0;
            for (let j = -1; j <= 1; j += 1) for (let k = -1; k <= 1; k += 1) total += dark[(y + j) * width + x + k];
            smooth[y * width + x] = total / 9;
          }
        }
        return { smooth, width: maxX - minX + 1, color: sum.map((value) => value / Math.max(count, 1)) };
      };
      const [imageA, imageB] = [await pixels(a), await pixels(b)];
      const [inkA, inkB] = [read(imageA), read(imageB)];
      const { width, height } = imageA;
      let difference = Infinity;
      for (let dy = -1; dy <= 1; dy += 1) {
        for (let dx = -2; dx <= 2; dx += 1) {
          let [differ, total] = [0, 0];
          for (let y = 2; y < height - 2; y += 1) {
            for (let x = 3; x < width - 3; x += 1) {
              const one = inkA.smooth[y * width + x];
              const other = inkB.smooth[(y + dy) * width + x + dx];
              differ += Math.abs(one - other);
              total += one + other;
            }
          }
          difference = Math.min(difference, differ / Math.max(total, 1e-9));
        }
      }
      return { difference, widths: [inkA.width, inkB.width], colors: [inkA.color, inkB.color] };
    },
    [shown.toString("base64"), exported.toString("base64")],
  );
}

test("a committed replacement is shown in the paper's own face, where and as the export writes it", async ({
  page,
}) => {
  await openDocument(page, PAPER, 1);
  await page.keyboard.press("Control+h");
  await fill(page, "#search-input", "sieve");
  await expect(page.locator("#search-results-count")).toHaveText("1 / 5");
  await fill(page, "#replace-input", "filter");
  await page.click("#replace-all");
  await expect(page.locator("#search-input")).toHaveValue("");
  await page.keyboard.press("Escape");

  const boxes = page.locator(".annotation-text");
  const index = await boxes.evaluateAll((nodes) => nodes.findIndex((node) => node.value.includes("first filter")));
  expect(index).toBeGreaterThanOrEqual(0);
  const box = boxes.nth(index);
  const faceOf = () =>
    box.evaluate((node) => getComputedStyle(node).fontFamily.split(",")[0].trim().replace(/["']/gu, ""));
  const loadedFaces = await page.evaluate(() => [...document.fonts].map((face) => face.family.replace(/["']/gu, "")));
  const face = await faceOf();

  // Pixels of the box in the editor against the exported page drawn at the same scale.
  const { clip, pageRect } = await box.evaluate((node) => {
    const canvas = node.closest(".page").querySelector("canvas");
    const [r, c] = [node.getBoundingClientRect(), canvas.getBoundingClientRect()];
    return {
      clip: { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) },
      pageRect: { left: c.left, top: c.top, width: c.width, height: c.height },
    };
  });
  const shown = await page.screenshot({ clip });
  const { path } = await downloadExport(page);
  const drawn = execFileSync("pdftoppm", [
    "-f",
    "1",
    "-l",
    "1",
    "-png",
    "-singlefile",
    "-aa",
    "yes",
    "-scale-to-x",
    String(Math.round(pageRect.width)),
    "-scale-to-y",
    String(Math.round(pageRect.height)),
    "-x",
    String(Math.round(clip.x - pageRect.left)),
    "-y",
    String(Math.round(clip.y - pageRect.top)),
    "-W",
    String(clip.width),
    "-H",
    String(clip.height),
    path,
  ]);
  const { difference, widths, colors } = await compareInk(page, shown, drawn);
  // Same words, size, place and colour (the editing face has Times's widths too, so the face is checked by name).
  expect(difference, JSON.stringify({ difference, widths })).toBeLessThan(0.2);
  expect(Math.abs(widths[0] - widths[1]), JSON.stringify(widths)).toBeLessThanOrEqual(3);
  colors[0].forEach((value, index) =>
    expect(Math.abs(value - colors[1][index]), JSON.stringify(colors)).toBeLessThan(20),
  );

  // The rendering library loads a document's fonts under names like g_d0_f3.
  expect(face).toMatch(/^g_d\d+_f\d+$/u);
  expect(loadedFaces).toContain(face);

  // Typing shows the editing face again; leaving the box shows the paper's face.
  await box.dblclick();
  await expect.poll(faceOf).toBe("timesnewroman-regular");
  await page.evaluate(() => document.activeElement?.blur());
  await expect.poll(faceOf).toBe(face);
});
