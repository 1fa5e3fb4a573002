// Crop and links in Chromium: handle drags at zoom 2 store the margins the
// export turns into a crop box (pdfinfo -box); a link over a text box
// reaches the export as a URI action (qpdf's JSON), a javascript: link is
// refused.
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, expectDownloadIdle, openDocument, run } from "./export-helpers.mjs";
import { recordDialogs } from "./open-helpers.mjs";
import { sheetsPath } from "./pages-helpers.mjs";

test.describe.configure({ timeout: 60_000 });

async function pageMenu(page, id) {
  await page.click("#page-dropdown-btn");
  await page.click(`#${id}`);
}

async function setZoom(page, zoom) {
  await page.evaluate((target) => {
    window.currentZoom = target;
    window.__QUILLSPAN_TEST__.updateZoom(false);
  }, zoom);
}

async function dragHandle(page, side, dx, dy) {
  const handle = page.locator(`.page[data-original-page="1"] .crop-handle-${side}`);
  await handle.scrollIntoViewIfNeeded();
  const box = await handle.boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y + dy / 2, { steps: 4 });
  await page.mouse.move(x + dx, y + dy, { steps: 4 });
  await page.mouse.up();
}

// The element maps as the page's own module holds them.
const maps = `(await import("/js/elements/element-maps.js")).elementMaps`;
const margins = (page) => page.evaluate(`(async () => ${maps}.cropSettings.get(1) ?? null)()`);
const links = (page) => page.evaluate(`(async () => ${maps}.linkAnnotations.get(1) ?? [])()`);

test("crop handles at zoom 2: base-px margins, clamped at half, continued by a second drag, exported as a crop box", async ({
  page,
}) => {
  await openDocument(page, await sheetsPath(1), 1);
  await setZoom(page, 2);
  await pageMenu(page, "crop-mode");
  await expect(page.locator("#crop-mode")).toHaveClass(/active/);
  await expect(page.locator(".crop-overlay .crop-handle")).toHaveCount(4);
  await expect(page.locator(".crop-overlay .crop-shade")).toHaveCount(4);
  await dragHandle(page, "bottom", 0, -100);
  expect(await margins(page)).toEqual({ top: 0, right: 0, bottom: 50, left: 0 });
  await dragHandle(page, "bottom", 0, -40);
  expect((await margins(page)).bottom).toBeCloseTo(70, 5);
  await dragHandle(page, "left", 60, 0);
  expect((await margins(page)).left).toBeCloseTo(30, 5);
  const shade = await page.locator(".crop-shade-bottom").evaluate((node) => parseFloat(node.style.height));
  expect(shade).toBeCloseTo(140, 5);
  const { path } = await downloadExport(page, "cropped.pdf");
  await expectDownloadIdle(page);
  // Letter at 96/72 px per point: 50 + 20 base px are 52.5 points at the bottom, 30 base px 22.5 points at the left.
  const info = run("pdfinfo", ["-box", path]);
  const crop = /CropBox:\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)/.exec(info).slice(1).map(Number);
  expect(crop[0]).toBeCloseTo(22.5, 1);
  expect(crop[1]).toBeCloseTo(52.5, 1);
  expect(crop[2]).toBeCloseTo(612, 1);
  expect(crop[3]).toBeCloseTo(792, 1);
  // Dragging much further than half the page stops at half of it (792 x 96/72 / 2 base px).
  await dragHandle(page, "top", 0, 2000);
  expect((await margins(page)).top).toBeCloseTo(528, 5);
  // Pressing Crop again leaves crop mode; the margins stay.
  await pageMenu(page, "crop-mode");
  await expect(page.locator(".crop-overlay")).toHaveCount(0);
  await expect(page.locator("#crop-mode")).not.toHaveClass(/active/);
  expect((await margins(page)).bottom).toBeCloseTo(70, 5);
});

async function selectedTextBox(page) {
  await page.click("#insert-dropdown-btn");
  await page.click("#text-mode");
  await page.waitForSelector(".annotation-text.editing");
  await page.keyboard.type("Visit us");
}

test("a link without a scheme becomes https and reaches the export; javascript: is refused", async ({ page }) => {
  await openDocument(page, await sheetsPath(1), 1);
  const dialogs = recordDialogs(page);
  await selectedTextBox(page);
  await page.click("#link-btn");
  await expect(page.locator("#link-modal")).toBeVisible();
  await page.fill("#link-url", "javascript:alert(1)");
  await page.click("#link-apply");
  await expect
    .poll(() => dialogs.at(-1))
    .toBe(
      'Links can only open web, e-mail or phone addresses (http, https, mailto or tel), not "javascript:" addresses.',
    );
  await expect(page.locator("#link-modal")).toBeVisible();
  expect(await links(page)).toEqual([]);
  await page.fill("#link-url", "");
  await page.click("#link-apply");
  await expect.poll(() => dialogs.at(-1)).toBe("Please enter a URL.");
  await page.fill("#link-url", "www.example.com");
  await page.click("#link-apply");
  await expect(page.locator("#link-modal")).toBeHidden();
  const [record] = await links(page);
  expect(record).toMatchObject({ url: "https://www.example.com" });
  expect(record.width).toBeGreaterThan(0);
  await expect(page.locator(".annotation-text")).toHaveAttribute("data-link-url", "https://www.example.com");
  const { path } = await downloadExport(page, "linked.pdf");
  await expectDownloadIdle(page);
  const objects = JSON.parse(run("qpdf", ["--json=2", "--json-key=qpdf", path])).qpdf[1];
  const uris = Object.values(objects)
    .map((object) => object.value?.["/A"]?.["/URI"] ?? object.value?.["/URI"])
    .filter(Boolean);
  expect(uris.map((uri) => String(uri).replace(/^[ub]:/, ""))).toContain("https://www.example.com");
  expect(JSON.stringify(objects)).not.toContain("javascript");
});

test("the link button without a selection asks for one", async ({ page }) => {
  await openDocument(page, await sheetsPath(1), 1);
  const dialogs = recordDialogs(page);
  await page.evaluate(() => document.getElementById("link-btn").click());
  await expect.poll(() => dialogs).toEqual(["Please select a text element first."]);
  await expect(page.locator("#link-modal")).toBeHidden();
});
