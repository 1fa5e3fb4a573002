// The redaction-box tool in Chromium: the Redact button arms a rectangle
// placement with its banner; a drag records the dragged rectangle in base
// px at the zoom, a click drops a default box kept inside the page, a
// press on a box selects it, Escape and Cancel disarm; the placed box is
// selected with its eight handles, Undo removes it, and a box drawn over a
// word takes the word out of the downloaded file.
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument, run } from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";
import { pageOrigin, setZoom } from "./placement-helpers.mjs";

test.describe.configure({ timeout: 90_000 });

const BANNER = "Drag on the page to draw a redaction box, or click to place one";

async function armRedact(page) {
  await page.click("#markup-dropdown-btn");
  await page.click("#black-box-mode");
  await expect(page.locator("#automation-pending-action")).toHaveClass(/visible/);
}

async function drag(page, origin, from, to) {
  await page.mouse.move(origin.x + from.x, origin.y + from.y);
  await page.mouse.down();
  await page.mouse.move(origin.x + to.x, origin.y + to.y, { steps: 6 });
  await page.mouse.up();
}

const boxes = (page, key = 1) => page.evaluate((k) => JSON.parse(JSON.stringify(window.blackBoxes.get(k) ?? [])), key);

function armedState(page) {
  return page.evaluate(() => ({
    banner: document.getElementById("automation-pending-action")?.classList.contains("visible") ?? false,
    areaClass: document.getElementById("pdf-container").classList.contains("rect-placement-mode"),
    lit: [...document.querySelectorAll(".toolbar .active")].map((button) => button.id),
    previews: document.querySelectorAll(".rect-placement-preview").length,
  }));
}

test("the Redact button shows the banner; Escape, Cancel and a second press disarm without placing", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await armRedact(page);
  await expect(page.locator("#pending-action-text")).toHaveText(BANNER);
  expect(await armedState(page)).toEqual({ banner: true, areaClass: true, lit: ["black-box-mode"], previews: 0 });

  await page.keyboard.press("Escape");
  expect(await armedState(page)).toEqual({ banner: false, areaClass: false, lit: ["default-mode"], previews: 0 });

  await armRedact(page);
  await page.click("#cancel-pending-action");
  expect(await armedState(page)).toEqual({ banner: false, areaClass: false, lit: ["default-mode"], previews: 0 });

  await armRedact(page);
  await page.click("#markup-dropdown-btn");
  await page.click("#black-box-mode");
  expect(await armedState(page)).toEqual({ banner: false, areaClass: false, lit: ["default-mode"], previews: 0 });

  // Another tool disarms too.
  await armRedact(page);
  await page.click("#search-mode");
  expect((await armedState(page)).areaClass).toBe(false);
  expect(await page.locator("#automation-pending-action").getAttribute("class")).not.toMatch(/visible/);
  expect(await boxes(page)).toEqual([]);
  expect(pageProblems).toEqual([]);
});

test("a 120 x 40 drag at zoom 1.5 records an 80 x 26.67 box, selected with eight handles; Undo removes it", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 1.5);
  await armRedact(page);
  const origin = await pageOrigin(page);
  await page.mouse.move(origin.x + 150, origin.y + 300);
  await page.mouse.down();
  await page.mouse.move(origin.x + 200, origin.y + 320, { steps: 4 });
  // The preview spans the press and the pointer while the button is down.
  const preview = await page.evaluate(() => {
    const node = document.querySelector(".rect-placement-preview");
    return node ? [node.style.left, node.style.top, node.style.width, node.style.height] : null;
  });
  expect(preview).toEqual(["150px", "300px", "50px", "20px"]);
  await page.mouse.move(origin.x + 270, origin.y + 340, { steps: 4 });
  await page.mouse.up();

  const [record] = await boxes(page);
  expect(Object.keys(record).sort()).toEqual(["height", "id", "width", "x", "y"]);
  expect(record.x).toBeCloseTo(100, 6);
  expect(record.y).toBeCloseTo(200, 6);
  expect(record.width).toBeCloseTo(80, 6);
  expect(record.height).toBeCloseTo(26.667, 3);
  const placed = await page.evaluate(() => {
    const node = document.querySelector(".black-box");
    const style = getComputedStyle(node);
    return {
      selected: window.selectedElement === node,
      handles: node.resizeHandles.length,
      shownHandles: node.resizeHandles.filter((handle) => handle.style.display === "block").length,
      rotation: Boolean(node.rotationHandle),
      colour: style.backgroundColor,
      opacity: style.opacity,
      z: style.zIndex,
      unsaved: window.hasUnsavedChanges,
      armed: document.getElementById("pdf-container").classList.contains("rect-placement-mode"),
      lit: [...document.querySelectorAll(".toolbar .active")].map((button) => button.id),
      activeThumb: document.querySelector("#preview-pane .preview-item.active")?.dataset.pageNum,
      text: [...document.querySelectorAll("#pdf-container .page")].map((box) => box.classList.contains("default-mode")),
    };
  });
  expect(placed).toEqual({
    selected: true,
    handles: 8,
    shownHandles: 8,
    rotation: false,
    colour: "rgb(0, 0, 0)",
    opacity: "1",
    z: "10",
    unsaved: true,
    armed: false,
    lit: ["default-mode"],
    activeThumb: "1",
    text: [true, true],
  });

  await page.click("#undo-btn");
  expect(await boxes(page)).toEqual([]);
  await expect(page.locator(".black-box")).toHaveCount(0);
  expect(pageProblems).toEqual([]);
});

// Each case at zoom 1 on page 1 (816 × 1056 px): where the pointer goes and what it leaves.
const CASES = [
  {
    name: "a 5 px drag places a default 200 x 50 box centred on the release point",
    from: { x: 300, y: 400 },
    to: { x: 305, y: 405 },
    expected: { x: 205, y: 380, width: 200, height: 50 },
  },
  {
    name: "a 6 px drag places the dragged 6 x 6 box",
    from: { x: 300, y: 400 },
    to: { x: 306, y: 406 },
    expected: { x: 300, y: 400, width: 6, height: 6 },
  },
  {
    name: "a click near the right edge places a default box whose right edge is on the page edge",
    from: { x: 810, y: 500 },
    to: { x: 810, y: 500 },
    expected: { x: 616, y: 475, width: 200, height: 50 },
  },
  {
    name: "a drag from right to left and upwards takes the same rectangle",
    from: { x: 400, y: 300 },
    to: { x: 340, y: 260 },
    expected: { x: 340, y: 260, width: 60, height: 40 },
  },
];

for (const { name, from, to, expected } of CASES) {
  test(`placement: ${name}`, async ({ page, pageProblems }) => {
    await openDocument(page, fixture("text-2-pages.pdf"), 2);
    await setZoom(page, 1);
    await armRedact(page);
    const origin = await pageOrigin(page);
    expect([origin.width, origin.height]).toEqual([816, 1056]);
    await drag(page, origin, from, to);
    const list = await boxes(page);
    expect(list).toHaveLength(1);
    for (const [key, value] of Object.entries(expected)) expect(list[0][key], key).toBeCloseTo(value, 6);
    expect(pageProblems).toEqual([]);
  });
}

test("placement: a press on an existing box selects it and places nothing; Escape mid-drag places nothing", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 1);
  await armRedact(page);
  const origin = await pageOrigin(page);
  await drag(page, origin, { x: 100, y: 600 }, { x: 200, y: 650 });
  await page.click("#default-mode");
  expect(await page.evaluate(() => window.selectedElement?.classList.contains("black-box"))).toBe(true);
  await page.mouse.click(origin.x + 10, origin.y + 10);
  expect(await page.evaluate(() => window.selectedElement)).toBe(null);

  await armRedact(page);
  await page.mouse.click(origin.x + 150, origin.y + 625);
  expect(await boxes(page)).toHaveLength(1);
  expect(await page.evaluate(() => window.selectedElement === document.querySelector(".black-box"))).toBe(true);

  await page.mouse.move(origin.x + 400, origin.y + 200);
  await page.mouse.down();
  await page.mouse.move(origin.x + 480, origin.y + 260, { steps: 4 });
  await expect(page.locator(".rect-placement-preview")).toHaveCount(1);
  await page.keyboard.press("Escape");
  await page.mouse.up();
  expect(await armedState(page)).toEqual({ banner: false, areaClass: false, lit: ["default-mode"], previews: 0 });
  expect(await boxes(page)).toHaveLength(1);
  expect(pageProblems).toEqual([]);
});

test("the click that ends a placement drag reaches no page handler and leaves the new box selected", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 1);
  const origin = await pageOrigin(page);
  await page.evaluate(() => {
    window.insertShape("rectangle");
    window.pageClicks = 0;
    document.querySelector('#pdf-container .page[data-page-num="1"]').addEventListener("click", () => {
      window.pageClicks += 1;
    });
  });
  const shape = await page.evaluate(() => {
    const rect = document.querySelector(".pdf-shape").getBoundingClientRect();
    return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
  });
  await armRedact(page);
  await page.mouse.move(origin.x + 20, origin.y + 20);
  await page.mouse.down();
  await page.mouse.move(shape.x, shape.y, { steps: 6 });
  await page.mouse.up();
  const after = await page.evaluate(() => ({
    selected: window.selectedElement?.classList.contains("black-box"),
    clicks: window.pageClicks,
    boxes: window.blackBoxes.get(1).length,
  }));
  expect(after).toEqual({ selected: true, clicks: 0, boxes: 1 });
  // The swallow is spent: the next click reaches the page again.
  await page.waitForTimeout(450);
  await page.mouse.click(origin.x + 700, origin.y + 450);
  expect(await page.evaluate(() => window.pageClicks)).toBe(1);
  expect(pageProblems).toEqual([]);
});

test("without a placement a default box is centred in the visible part of the most visible page", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 1);
  // Scrolled so that page 1 ends part way down the page area: its visible part is shorter than the area.
  const placed = await page.evaluate(async () => {
    const area = document.getElementById("pdf-container");
    const box = document.querySelector('#pdf-container .page[data-page-num="1"]');
    area.scrollTop += box.getBoundingClientRect().top - area.getBoundingClientRect().top + 500;
    const { insertRedactInViewport } = await import("/js/tools/redact/index.js");
    const node = insertRedactInViewport();
    const pageRect = box.getBoundingClientRect();
    const areaRect = area.getBoundingClientRect();
    const visibleTop = Math.max(pageRect.top, areaRect.top, 0);
    const visibleBottom = Math.min(pageRect.bottom, areaRect.bottom, window.innerHeight);
    const rect = node.getBoundingClientRect();
    return {
      centreY: rect.top + rect.height / 2 - (visibleTop + visibleBottom) / 2,
      centreX:
        rect.left +
        rect.width / 2 -
        (Math.max(pageRect.left, areaRect.left) + Math.min(pageRect.right, areaRect.right)) / 2,
      onPage: node.parentElement === box,
      record: window.blackBoxes.get(1)[0],
    };
  });
  expect(Math.abs(placed.centreX)).toBeLessThan(1);
  expect(Math.abs(placed.centreY)).toBeLessThan(1);
  expect(placed.onPage).toBe(true);
  expect([placed.record.width, placed.record.height]).toEqual([200, 50]);
  expect(pageProblems).toEqual([]);
});

test("a box drawn over a word at zoom 1.5 takes the word out of the downloaded file", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 1.5);
  await armRedact(page);
  const origin = await pageOrigin(page);
  // At zoom 1.5 a point is 2 px: "quick" spans 96..124 pt across, 139..150.5 pt down.
  await drag(page, origin, { x: 190, y: 274 }, { x: 250, y: 306 });
  expect(await boxes(page)).toHaveLength(1);
  const { path } = await downloadExport(page, "redact-tool.pdf");
  const text = run("pdftotext", ["-f", "1", "-l", "1", path, "-"]);
  expect(text).not.toMatch(/quick/);
  expect(text).toMatch(/The\s+brown fox jumps/);
  expect(run("pdftotext", ["-f", "2", "-l", "2", path, "-"])).toMatch(/The quick brown/);
  expect(pageProblems.filter((line) => !/\[PDF-ENGINE-REPORT\]|Setting up fake worker/.test(line))).toEqual([]);
});
