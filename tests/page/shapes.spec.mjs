// The shape tools in Chromium: each button arms a rectangle placement with
// its own banner; a small dragged rectangle grows to 20 x 20, a line drawn
// right to left spans the same width through the press point, a click
// centres the default size; the handle resizes down to the least size; the
// shape bar turns the fill on, colours it and thickens the border, and the
// downloaded file shows those colours in a render; Undo removes a placement.
import { readFileSync } from "node:fs";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument, run } from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";
import { pageOrigin, setZoom } from "./placement-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";

test.describe.configure({ timeout: 90_000 });

const BANNERS = {
  rectangle: "Drag on the page to draw a rectangle, or click to place one",
  circle: "Drag on the page to draw a circle, or click to place one",
  line: "Drag on the page to draw a line, or click to place one",
  arrow: "Drag on the page to draw an arrow, or click to place one",
};

async function arm(page, type) {
  // The bar of a selected shape near the top would lie over the menu: nothing is selected while arming.
  await page.evaluate(async () => (await import("/js/interaction/selection.js")).selectElement(null));
  await page.click("#markup-dropdown-btn");
  await page.click(`#${type}-mode`);
  await expect(page.locator("#pending-action-text")).toHaveText(BANNERS[type]);
}

async function drag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 6 });
  await page.mouse.up();
}

const at = (origin, x, y) => ({ x: origin.x + x, y: origin.y + y });
const shapes = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.shapes.get(1) ?? [])));

function expectClose(actual, expected) {
  for (const [key, value] of Object.entries(expected)) {
    if (typeof value === "number") expect(actual[key], key).toBeCloseTo(value, 4);
    else expect(actual[key], key).toEqual(value);
  }
}

test("each shape button shows its banner and lights; a second press returns to select mode", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  for (const type of Object.keys(BANNERS)) {
    await arm(page, type);
    expect(
      await page.evaluate(() => [...document.querySelectorAll(".toolbar .active")].map((button) => button.id)),
    ).toEqual([`${type}-mode`]);
    await page.click("#markup-dropdown-btn");
    await page.click(`#${type}-mode`);
    await expect(page.locator("#automation-pending-action")).not.toHaveClass(/visible/);
    await expect(page.locator("#default-mode")).toHaveClass(/active/);
  }
  expect(await shapes(page)).toEqual([]);
  expect(pageProblems).toEqual([]);
});

test("placing shapes: a 10 x 10 rectangle grows to 20 x 20, a line drawn right to left, a circle by a click", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 1);
  let origin = await pageOrigin(page);
  await arm(page, "rectangle");
  await drag(page, at(origin, 300, 200), at(origin, 310, 210));
  const [rectangle] = await shapes(page);
  expectClose(rectangle, {
    type: "rectangle",
    x: 300,
    y: 200,
    width: 20,
    height: 20,
    hasBorder: true,
    hasFill: false,
    strokeWidth: 2,
    borderColor: "#3498db",
  });
  const node = await page.evaluate(() => {
    const shape = document.querySelector(".pdf-shape");
    const style = getComputedStyle(shape);
    return {
      classes: shape.className,
      type: shape.dataset.shapeType,
      selected: window.selectedElement === shape,
      border: style.borderTopWidth,
      background: style.backgroundColor,
      sizing: style.boxSizing,
      z: style.zIndex,
      bar: document.getElementById("shape-controls").classList.contains("show"),
      handle: Boolean(shape.querySelector(".shape-resize-handle")),
    };
  });
  expect(node).toEqual({
    classes: "pdf-shape draggable-element selected",
    type: "rectangle",
    selected: true,
    border: "2px",
    background: "rgba(0, 0, 0, 0)",
    sizing: "border-box",
    z: "10",
    bar: true,
    handle: true,
  });

  await setZoom(page, 1.5);
  origin = await pageOrigin(page);
  await arm(page, "line");
  await drag(page, at(origin, 600, 300), at(origin, 450, 330));
  const line = (await shapes(page))[1];
  expectClose(line, {
    type: "line",
    x: 300,
    y: 199,
    width: 100,
    height: 2,
    startX: 300,
    startY: 200,
    endX: 400,
    endY: 200,
  });
  const lineNode = await page.evaluate(() => {
    const shape = document.querySelectorAll(".pdf-shape")[1];
    return {
      height: shape.style.height,
      background: getComputedStyle(shape).backgroundColor,
      border: getComputedStyle(shape).borderTopStyle,
    };
  });
  expect(lineNode).toEqual({ height: "3px", background: "rgb(52, 152, 219)", border: "none" });

  await arm(page, "circle");
  await page.mouse.click(origin.x + 300, origin.y + 450);
  const circle = (await shapes(page))[2];
  expectClose(circle, { type: "circle", x: 150, y: 250, width: 100, height: 100 });
  expect(await page.evaluate(() => document.querySelectorAll(".pdf-shape")[2].style.borderRadius)).toBe("50%");

  await arm(page, "arrow");
  await page.mouse.click(origin.x + 300, origin.y + 600);
  const head = await page.evaluate(() => {
    const headNode = document.querySelectorAll(".pdf-shape")[3].querySelector(".shape-arrow-head");
    return (
      headNode && [
        headNode.style.right,
        headNode.style.top,
        headNode.style.borderLeftWidth,
        headNode.style.borderTopWidth,
      ]
    );
  });
  expect(head).toEqual(["-12px", "-7.5px", "15px", "9px"]);
  expect((await shapes(page)).map((shape) => shape.type)).toEqual(["rectangle", "line", "circle", "arrow"]);
  expect(pageProblems).toEqual([]);
});

test("the handle resizes a shape down to its least size and Undo removes a placement", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 1);
  const origin = await pageOrigin(page);
  await arm(page, "rectangle");
  await drag(page, at(origin, 100, 100), at(origin, 200, 160));
  const handle = async () =>
    page.evaluate(() => {
      const rect = document.querySelector(".shape-resize-handle").getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
    });
  let grip = await handle();
  await drag(page, grip, { x: grip.x + 40, y: grip.y + 30 });
  expectClose((await shapes(page))[0], { x: 100, y: 100, width: 140, height: 90, endX: 240 });
  grip = await handle();
  await drag(page, grip, { x: grip.x - 500, y: grip.y - 500 });
  expectClose((await shapes(page))[0], { x: 100, y: 100, width: 20, height: 20 });

  // The record follows any change of the node's style, at the zoom in force.
  await setZoom(page, 2);
  await page.evaluate(() => {
    document.querySelector(".pdf-shape").style.left = "500px";
  });
  await expect.poll(async () => (await shapes(page))[0].x).toBeCloseTo(250, 6);
  expectClose((await shapes(page))[0], { startX: 250, endX: 270, width: 20 });
  await setZoom(page, 1);

  await page.click("#undo-btn");
  expectClose((await shapes(page))[0], { width: 140, height: 90 });
  await page.click("#undo-btn");
  await page.click("#undo-btn");
  expect(await shapes(page)).toEqual([]);
  await expect(page.locator(".pdf-shape")).toHaveCount(0);
  expect(pageProblems).toEqual([]);
});

/** The RGB of pixel (x, y) of a binary PPM. */
function ppmPixel(bytes, x, y) {
  const header = bytes
    .subarray(0, 64)
    .toString("latin1")
    .match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  const width = Number(header[1]);
  const offset = header[0].length + (y * width + x) * 3;
  return [...bytes.subarray(offset, offset + 3)];
}

test("the shape bar fills a rectangle red and thickens its border; the download shows both colours", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 1);
  const origin = await pageOrigin(page);
  await arm(page, "rectangle");
  // 160 x 120 base px at (400, 480): 120 x 90 pt at (300, 360) from the top left.
  await drag(page, at(origin, 400, 480), at(origin, 560, 600));
  await expect(page.locator("#shape-controls")).toHaveClass(/show/);
  await expect(page.locator("#shape-no-fill")).toHaveClass(/active/);
  await expect(page.locator("#shape-no-border")).not.toHaveClass(/active/);

  await page.click("#shape-no-fill");
  await page.locator("#shape-fill-color").fill("#ff0000");
  await page.locator("#shape-stroke-width").fill("8");
  // The border off, then a press on its colour turns it back on.
  await page.click("#shape-no-border");
  expect((await shapes(page))[0].hasBorder).toBe(false);
  await page.locator("#shape-border-color").dispatchEvent("click");
  const [record] = await shapes(page);
  expectClose(record, { hasFill: true, fillColor: "#ff0000", hasBorder: true, borderColor: "#3498db", strokeWidth: 8 });
  const shown = await page.evaluate(() => {
    const shape = document.querySelector(".pdf-shape");
    const style = getComputedStyle(shape);
    return {
      fill: style.backgroundColor,
      border: `${style.borderTopWidth} ${style.borderTopColor}`,
      left: shape.style.left,
      top: shape.style.top,
      handle: shape.querySelector(".shape-resize-handle").style.right,
      toggles: ["shape-no-border", "shape-no-fill"].map((id) =>
        document.getElementById(id).classList.contains("active"),
      ),
      unsaved: window.hasUnsavedChanges,
    };
  });
  expect(shown).toEqual({
    fill: "rgb(255, 0, 0)",
    border: "8px rgb(52, 152, 219)",
    left: "400px",
    top: "480px",
    handle: "-10px",
    toggles: [false, false],
    unsaved: true,
  });

  const { path } = await downloadExport(page, "shape-bar.pdf");
  const prefix = writeScratch(Buffer.alloc(0), "shape-render");
  run("pdftoppm", ["-r", "72", "-f", "1", "-l", "1", "-singlefile", path, prefix]);
  const ppm = readFileSync(`${prefix}.ppm`);
  // 72 dpi: one pixel per point. The centre is filled red; 3 pt inside the left edge is the 6 pt blue border.
  expect(ppmPixel(ppm, 360, 405)).toEqual([255, 0, 0]);
  expect(ppmPixel(ppm, 303, 405)).toEqual([52, 152, 219]);
  expect(ppmPixel(ppm, 290, 405)).toEqual([255, 255, 255]);
  expect(pageProblems).toEqual([]);
});
