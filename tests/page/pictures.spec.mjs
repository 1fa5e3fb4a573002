// Signatures and pictures in Chromium: the pad's backing store of at least
// 300 dpi and its trimmed insert exported at 300 ppi (pdfimages), an empty
// pad's 1 × 1 picture, an EXIF-turned JPEG stored and exported upright at
// its own size, GIF, WebP and BMP re-encoded as PNG and exported, and a
// file that is no picture refused with nothing added.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument } from "./export-helpers.mjs";
import { fixture, near } from "./open-helpers.mjs";
import { POINTS_PER_PX, renderPage, run } from "./compose-helpers.mjs";

test.describe.configure({ timeout: 90_000 });

const toolFixture = (name) => new URL(`../fixtures/tools/${name}`, import.meta.url).pathname;

/** The rows of `pdfimages -list`: [{page, width, height, type, xppi, yppi}]. */
function listImages(path) {
  return run("pdfimages", ["-list", path])
    .trim()
    .split("\n")
    .slice(2)
    .map((line) => {
      const cells = line.trim().split(/\s+/);
      return {
        page: Number(cells[0]),
        type: cells[2],
        width: Number(cells[3]),
        height: Number(cells[4]),
        xppi: Number(cells[12]),
        yppi: Number(cells[13]),
      };
    });
}

async function openPad(page) {
  await page.click("#insert-dropdown-btn");
  await page.click("#signature-mode");
  await expect(page.locator("#signature-modal")).toBeVisible();
}

function records(page, name) {
  return page.evaluate(
    (map) => JSON.parse(JSON.stringify([...window[map]].filter(([, list]) => list.length > 0))),
    name,
  );
}

test("the pad keeps about 300 dpi at ratio 1; a drawn signature is inserted at its trimmed size and exported at 300 ppi", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await openPad(page);
  const pad = await page.evaluate(() => ({
    ratio: window.devicePixelRatio,
    width: window.signatureCanvas.width,
    height: window.signatureCanvas.height,
    transform: window.signatureCtx.getTransform().a,
    cap: window.signatureCtx.lineCap,
  }));
  expect(pad).toEqual({ ratio: 1, width: 1675, height: 625, transform: 3.125, cap: "round" });

  const canvas = await page.locator("#signature-canvas").boundingBox();
  // A stroke across 40 % of the shown pad, 30 % of it down.
  const from = { x: canvas.x + canvas.width * 0.2, y: canvas.y + canvas.height * 0.5 };
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let step = 1; step <= 10; step += 1) {
    await page.mouse.move(from.x + canvas.width * 0.04 * step, from.y - canvas.height * 0.03 * step);
  }
  await page.mouse.up();
  await page.click("#insert-signature");
  await expect(page.locator("#signature-modal")).toBeHidden();
  await expect(page.locator(".signature-image")).toHaveCount(1);
  const [[key, [record]]] = await records(page, "signatures");
  expect(key).toBe(1);
  // The ink spans 40 % × 536 by 30 % × 200 base px, plus the 3 px pen and 10 pixels of margin each side.
  const expectedWidth = 0.4 * 536 + 3 + 20 / 3.125;
  const expectedHeight = 0.3 * 200 + 3 + 20 / 3.125;
  expect(Math.abs(record.width - expectedWidth)).toBeLessThan(3);
  expect(Math.abs(record.height - expectedHeight)).toBeLessThan(3);
  expect(record.data.startsWith("data:image/png;base64,")).toBe(true);
  expect(await page.evaluate(() => window.selectedElement?.classList.contains("signature-image"))).toBe(true);
  expect(
    await page.evaluate(() => window.signatureCtx.getImageData(0, 0, 1675, 625).data.some((value) => value !== 0)),
  ).toBe(false);

  const { path } = await downloadExport(page, "signature.pdf");
  // The pen's ink is the picture, its transparency the soft mask beside it.
  const [image, ...others] = listImages(path).filter((row) => row.type === "image");
  expect(others).toEqual([]);
  expect(image.page).toBe(1);
  expect(image.xppi).toBeGreaterThanOrEqual(299);
  expect(image.xppi).toBeLessThanOrEqual(301);
  expect(image.yppi).toBeGreaterThanOrEqual(299);
  expect(image.yppi).toBeLessThanOrEqual(301);
  expect(image.width).toBeCloseTo(record.width * 3.125, -1);
  expect(pageProblems).toEqual([]);
});

test("inserting from an empty pad places a 1 x 1 transparent signature", async ({ page, pageProblems }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await openPad(page);
  await page.click("#insert-signature");
  await expect(page.locator(".signature-image")).toHaveCount(1);
  const [[, [record]]] = await records(page, "signatures");
  expect(record.width).toBeCloseTo(1 / 3.125, 5);
  expect(record.height).toBeCloseTo(1 / 3.125, 5);
  const size = await page.evaluate(() => {
    const node = document.querySelector(".signature-image");
    return [node.naturalWidth, node.naturalHeight];
  });
  expect(size).toEqual([1, 1]);
  expect(pageProblems).toEqual([]);
});

async function choosePicture(page, path) {
  await page.setInputFiles("#image-input", path);
}

test("an EXIF-turned JPEG is stored upright, keeps its aspect and exports upright at its own pixel size", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await choosePicture(page, fixture("photo-orientation-6.jpg"));
  await expect(page.locator(".pdf-image")).toHaveCount(1);
  const [[, [record]]] = await records(page, "images");
  expect(record).toMatchObject({ format: "jpeg", width: 200, rotation: 0 });
  // Shown 300 x 400 once upright: 200 wide, 266.67 high.
  expect(record.height).toBeCloseTo((200 * 400) / 300, 1);
  expect(await page.evaluate(() => document.getElementById("image-input").value)).toBe("");

  const { path } = await downloadExport(page, "exif.pdf");
  const images = listImages(path);
  expect(images.map(({ width, height, type }) => [width, height, type])).toEqual([[300, 400, "image"]]);
  const render = renderPage(path, 1);
  const left = (record.x + record.width / 2) * POINTS_PER_PX;
  const top = record.y * POINTS_PER_PX;
  const height = record.height * POINTS_PER_PX;
  expect(near(render.rgb(left, top + height * 0.2), [255, 0, 0])).toBe(true);
  expect(near(render.rgb(left, top + height * 0.8), [0, 0, 255])).toBe(true);
  expect(pageProblems).toEqual([]);
});

for (const name of ["picture.gif", "picture.webp", "picture.bmp"]) {
  test(`${name} is re-encoded as PNG on insert and exported with its colours`, async ({ page, pageProblems }) => {
    await openDocument(page, fixture("text-2-pages.pdf"), 2);
    await choosePicture(page, toolFixture(name));
    await expect(page.locator(".pdf-image")).toHaveCount(1);
    const [[, [record]]] = await records(page, "images");
    expect(record.format).toBe("png");
    expect(record.data.startsWith("data:image/png;base64,")).toBe(true);
    expect(record.height).toBeCloseTo((200 * 80) / 120, 1);
    const { path } = await downloadExport(page, `${name}.pdf`);
    expect(listImages(path).map(({ width, height }) => [width, height])).toEqual([[120, 80]]);
    const render = renderPage(path, 1);
    const left = (record.x + record.width / 2) * POINTS_PER_PX;
    const top = record.y * POINTS_PER_PX;
    const height = record.height * POINTS_PER_PX;
    expect(near(render.rgb(left, top + height * 0.25), [255, 128, 0])).toBe(true);
    expect(near(render.rgb(left, top + height * 0.75), [0, 128, 128])).toBe(true);
    expect(pageProblems).toEqual([]);
  });
}

test("a file that is no picture is refused with a message and adds nothing", async ({ page }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const path = join(tmpdir(), "not-a-picture.png");
  writeFileSync(path, "plain words, not pixels");
  await choosePicture(page, path);
  await expect(page.locator(".toast")).toContainText("Unable to decode image: not-a-picture.png");
  expect(await records(page, "images")).toEqual([]);
  expect(await page.locator(".pdf-image").count()).toBe(0);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(false);
});
