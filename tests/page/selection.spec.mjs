// The element framework in Chromium with real mouse gestures: a press
// that travels 4 px, drags clamped to the page and snapped to other
// elements, a drag onto the next page, a multiple selection dragged
// together, corner resizes, rotation, and the base px write-back at a low
// zoom.
import { test, expect } from "./support/fixtures.mjs";
import { openDocument } from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";

test.describe.configure({ timeout: 60_000 });

/** Puts a text box record on original page `pageNum` and builds its node through the registered builder. */
function addTextbox(page, { pageNum = 1, x, y, text = "Box", id }) {
  return page.evaluate(
    async ([pageNum, x, y, text, id]) => {
      const { getElementNodeBuilder } = await import("/js/elements/node-builders.js");
      const zoom = window.currentZoom ?? 1;
      const record = {
        id,
        x,
        y,
        text,
        fontSize: 12,
        color: "#000000",
        fontFamily: "helvetica",
        fontWeight: "normal",
        fontStyle: "normal",
        textDecoration: "none",
        width: 120,
        height: 24,
        rotation: 0,
        manuallyResized: false,
      };
      window.annotations.get(pageNum).push(record);
      const pageBox = document.querySelector(`.page[data-original-page="${pageNum}"]`);
      getElementNodeBuilder("annotations")(record, { pageBox, originalPage: pageNum, zoom });
    },
    [pageNum, x, y, text, id],
  );
}

/** Plain records of map `name`: {page: [{id, x, y, width, height, ...}]} without node references. */
function records(page, name = "annotations") {
  return page.evaluate(
    (mapName) =>
      Object.fromEntries([...window[mapName]].map(([key, list]) => [key, list.map(({ textarea, ...data }) => data)])),
    name,
  );
}

async function centreOf(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function drag(page, from, to, steps = 10) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
}

test("a press that moves 4 px selects the element and moves nothing", async ({ page, pageProblems }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await addTextbox(page, { x: 100, y: 100, id: "element_a" });
  const before = await records(page);
  const start = await centreOf(page, '[data-element-id="element_a"]');
  await drag(page, start, { x: start.x + 4, y: start.y }, 4);
  const node = page.locator('[data-element-id="element_a"]');
  await expect(node).toHaveClass(/selected/);
  expect(await records(page)).toEqual(before);
  expect(await node.evaluate((n) => [n.style.left, n.style.top])).toEqual(["100px", "100px"]);
  // Selected now: a second 4 px press is no click on the editing path either
  // (a 4 px press is no drag, so no click suppression follows it).
  await drag(page, start, { x: start.x + 4, y: start.y }, 4);
  await expect(node).not.toHaveClass(/editing/);
  expect(await records(page)).toEqual(before);
  expect(pageProblems).toEqual([]);
});

test("a drag moves the record with the node, stops at the page edge and snaps to a neighbour", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await addTextbox(page, { x: 100, y: 100, id: "element_a" });
  await addTextbox(page, { x: 300, y: 300, id: "element_b" });
  await page.evaluate(() => {
    document.querySelector('[data-element-id="element_b"]').style.zIndex = "5";
  });
  const start = await centreOf(page, '[data-element-id="element_a"]');
  // 197 px right and 203 px down would leave the box 3 px off element_b's left and top: it snaps.
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 197, start.y + 203, { steps: 12 });
  expect(await page.locator(".alignment-guide.vertical").count()).toBeGreaterThan(0);
  await page.mouse.up();
  expect(await page.locator(".alignment-guide").count()).toBe(0);
  let moved = (await records(page))[1].find((r) => r.id === "element_a");
  expect([moved.x, moved.y]).toEqual([300, 300]);

  await page.waitForTimeout(100);
  const again = await centreOf(page, '[data-element-id="element_a"]');
  // The pointer leaves the page on the left (events stop at the window's edge).
  await drag(page, again, { x: 1, y: again.y });
  moved = (await records(page))[1].find((r) => r.id === "element_a");
  expect(moved.x).toBe(0);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(true);
  expect(pageProblems).toEqual([]);
});

test("a drag onto the next page moves the record to that page's list", async ({ page, pageProblems }) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  // Show page 2 second: the record must go under its original page number.
  await page.evaluate(() => {
    const container = document.getElementById("pdf-container");
    const [, second, third] = container.querySelectorAll(".page");
    container.insertBefore(third, second);
  });
  // Bring the end of page 1 and the start of the next page into the window.
  const pageHeight = await page.evaluate(() => {
    const first = document.querySelector('.page[data-original-page="1"]');
    document.getElementById("pdf-container").scrollTop = first.offsetTop + first.offsetHeight - 400;
    return first.offsetHeight;
  });
  await addTextbox(page, { pageNum: 1, x: 100, y: pageHeight - 60, id: "element_c" });
  const start = await centreOf(page, '[data-element-id="element_c"]');
  const target = await page.locator('.page[data-original-page="3"]').boundingBox();
  await drag(page, start, { x: start.x, y: target.y + 80 }, 20);
  const maps = await records(page);
  expect(maps[1].map((r) => r.id)).toEqual([]);
  expect(maps[3].map((r) => r.id)).toEqual(["element_c"]);
  const placed = await page.evaluate(() => {
    const node = document.querySelector('[data-element-id="element_c"]');
    const handles = [...node.resizeHandles, node.rotationHandle, node.deleteBtn];
    return {
      page: node.closest(".page").dataset.originalPage,
      companions: handles.every((h) => h.parentElement === node.parentElement),
      top: parseFloat(node.style.top),
    };
  });
  expect(placed.page).toBe("3");
  expect(placed.companions).toBe(true);
  expect(maps[3][0].y).toBeCloseTo(placed.top, 6);
  expect(maps[3][0].y).toBeGreaterThan(0);
  expect(pageProblems).toEqual([]);
});

/** A shape-kind node (class `pdf-shape draggable-element`) with its record in `shapes`, as shape tools make them. */
function addShape(page, { id, x, y }) {
  return page.evaluate(
    ([id, x, y]) => {
      const record = {
        id,
        type: "rectangle",
        x,
        y,
        width: 60,
        height: 40,
        startX: x,
        startY: y + 20,
        endX: x + 60,
        endY: y + 20,
      };
      if (!window.shapes.has(1)) window.shapes.set(1, []);
      window.shapes.get(1).push(record);
      const node = document.createElement("div");
      node.className = "pdf-shape draggable-element";
      node.dataset.elementId = id;
      Object.assign(node.style, {
        position: "absolute",
        left: `${x}px`,
        top: `${y}px`,
        width: "60px",
        height: "40px",
        background: "#3498db",
      });
      const pageBox = document.querySelector('.page[data-original-page="1"]');
      pageBox.appendChild(node);
      node.deleteBtn = Object.assign(document.createElement("button"), {
        className: "delete-button",
        textContent: "×",
      });
      pageBox.appendChild(node.deleteBtn);
      window.makeElementDraggable(node, 1, false);
    },
    [id, x, y],
  );
}

test("select all then drag moves every element by the same amount", async ({ page, pageProblems }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await addShape(page, { id: "s1", x: 50, y: 50 });
  await addShape(page, { id: "s2", x: 200, y: 80 });
  await addShape(page, { id: "s3", x: 120, y: 300 });
  const selected = await page.evaluate(() =>
    window.__QUILLSPAN_TEST__.selectAllElementsOnPage().map((node) => node.dataset.elementId),
  );
  expect(selected).toEqual(["s1", "s2", "s3"]);
  const start = await centreOf(page, '[data-element-id="s2"]');
  await drag(page, start, { x: start.x + 40, y: start.y + 70 });
  const shapes = (await records(page, "shapes"))[1];
  expect(shapes.map((s) => [s.id, s.x, s.y])).toEqual([
    ["s1", 90, 120],
    ["s2", 240, 150],
    ["s3", 160, 370],
  ]);
  // A shape's line ends follow its box.
  expect(shapes[0]).toMatchObject({ startX: 90, startY: 140, endX: 150, endY: 140 });
  expect(await page.locator(".multi-selected").count()).toBe(3);
  // A plain click on a member afterwards selects it alone.
  const s3 = await centreOf(page, '[data-element-id="s3"]');
  await page.waitForTimeout(100);
  await page.mouse.click(s3.x, s3.y);
  expect(await page.locator(".multi-selected").count()).toBe(0);
  expect(await page.evaluate(() => window.selectedElement.dataset.elementId)).toBe("s3");
  expect(pageProblems).toEqual([]);
});

test("shift-click builds a multiple selection and a second shift-click leaves it", async ({ page, pageProblems }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await addShape(page, { id: "s1", x: 50, y: 50 });
  await addShape(page, { id: "s2", x: 200, y: 80 });
  const s1 = await centreOf(page, '[data-element-id="s1"]');
  const s2 = await centreOf(page, '[data-element-id="s2"]');
  await page.mouse.click(s1.x, s1.y);
  await page.keyboard.down("Shift");
  await page.mouse.click(s2.x, s2.y);
  const state = () =>
    page.evaluate(() => ({
      multi: [...document.querySelectorAll(".multi-selected")].map((n) => n.dataset.elementId),
      selected: window.selectedElement?.dataset.elementId ?? null,
    }));
  expect(await state()).toEqual({ multi: ["s1", "s2"], selected: "s2" });
  await page.mouse.click(s2.x, s2.y);
  await page.keyboard.up("Shift");
  expect(await state()).toEqual({ multi: ["s1"], selected: "s1" });
  await page.mouse.click(1150, 500);
  expect(await state()).toEqual({ multi: [], selected: null });
  expect(pageProblems).toEqual([]);
});

test("at zoom 0.3 a drag and a resize write back positions with their fractions", async ({ page, pageProblems }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await page.evaluate(() => {
    window.currentZoom = 0.3;
    window.__QUILLSPAN_TEST__.updateZoom(false);
  });
  await addTextbox(page, { x: 100, y: 100, id: "element_z" });
  const start = await centreOf(page, '[data-element-id="element_z"]');
  await drag(page, start, { x: start.x + 7, y: start.y + 11 });
  const [record] = (await records(page))[1];
  const style = await page
    .locator('[data-element-id="element_z"]')
    .evaluate((n) => [parseFloat(n.style.left), parseFloat(n.style.top)]);
  // 30 + 7 screen px at zoom 0.3: 123.33… base px, not a whole screen px rounded.
  expect(record.x * 0.3).toBeCloseTo(style[0], 9);
  expect(record.y * 0.3).toBeCloseTo(style[1], 9);
  expect(record.x).toBeCloseTo(37 / 0.3, 9);

  await page.evaluate(() => window.selectElement(document.querySelector('[data-element-id="element_z"]')));
  const handle = await centreOf(page, ".resize-handle.middle-right");
  await drag(page, handle, { x: handle.x + 13, y: handle.y });
  const [resized] = (await records(page))[1];
  const width = await page.locator('[data-element-id="element_z"]').evaluate((n) => parseFloat(n.style.width));
  expect(resized.width * 0.3).toBeCloseTo(width, 9);
  expect(resized.manuallyResized).toBe(true);
  expect(pageProblems).toEqual([]);
});

test("a text box corner resize scales its font; the rotation handle stores the angle in [0, 360)", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await addTextbox(page, { x: 100, y: 100, id: "element_r" });
  await page.evaluate(() => window.selectElement(document.querySelector('[data-element-id="element_r"]')));
  const corner = await centreOf(page, ".resize-handle.bottom-right");
  // Along the diagonal by the box's own diagonal: f = 2.
  await drag(page, corner, { x: corner.x + 120, y: corner.y + 24 }, 12);
  let [record] = (await records(page))[1];
  expect(record.width).toBeCloseTo(240, 6);
  expect(record.fontSize).toBeCloseTo(24, 6);
  expect(await page.locator("#font-size").inputValue()).toBe("24");

  const box = await page.locator('[data-element-id="element_r"]').boundingBox();
  const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const handle = await centreOf(page, ".rotation-handle");
  // The handle starts straight below the centre (90°); moving it to the centre's right turns by −90°.
  await page.mouse.move(handle.x, handle.y);
  await page.mouse.down();
  await page.mouse.move(centre.x + 60, centre.y + 1, { steps: 8 });
  await expect(page.locator("#rotation-indicator")).toBeVisible();
  await page.mouse.move(centre.x + 60, centre.y, { steps: 2 });
  await page.mouse.up();
  [record] = (await records(page))[1];
  // Within the pixel rounding of the handle's place.
  expect(Math.abs(record.rotation - 270)).toBeLessThan(2);
  expect(record.rotation).toBeGreaterThanOrEqual(0);
  await expect(page.locator("#rotation-indicator")).toBeHidden();
  expect(pageProblems).toEqual([]);
});
