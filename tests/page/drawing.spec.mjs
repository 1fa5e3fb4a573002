// Freehand drawing in Chromium: canvases only on the page boxes in or near
// view (also while scrolling a 300-page document), a single click storing
// nothing, a two-point stroke stored and exported as a stroked path with
// round caps (mutool trace), undo and redo in draw mode keeping the
// canvases, and leaving the mode leaving them inactive.
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument } from "./export-helpers.mjs";
import { fixture, longDocumentPath } from "./open-helpers.mjs";
import { run } from "./compose-helpers.mjs";

test.describe.configure({ timeout: 120_000 });

async function pressDraw(page) {
  // The Draw item sits in a toolbar menu; its handler is what is under test.
  await page.evaluate(() => document.getElementById("draw-mode").click());
  await expect(page.locator("#draw-mode")).toHaveClass(/active/);
}

function canvasState(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#pdf-container .page")].map((box) => {
      const canvas = box.querySelector(":scope > .draw-canvas");
      return canvas ? (canvas.classList.contains("active") ? "active" : "inactive") : "none";
    }),
  );
}

async function drawingRecords(page) {
  return page.evaluate(async () => {
    const { elementMaps } = await import("/js/elements/element-maps.js");
    return JSON.parse(JSON.stringify([...elementMaps.drawings].filter(([, list]) => list.length > 0)));
  });
}

test("only the page boxes in or near view get a canvas, also after scrolling a 300-page document", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, await longDocumentPath(), 300);
  await pressDraw(page);
  expect(
    await page.evaluate(() => [
      window.__QUILLSPAN_TEST__.isDrawMode,
      document.getElementById("draw-picker").classList.contains("visible"),
    ]),
  ).toEqual([true, true]);
  const first = await canvasState(page);
  const withCanvas = first.filter((state) => state === "active").length;
  expect(first[0]).toBe("active");
  expect(withCanvas).toBeGreaterThan(0);
  expect(withCanvas).toBeLessThan(10);
  await page.evaluate(() => document.querySelector('.page[data-page-num="150"]').scrollIntoView());
  await expect.poll(async () => (await canvasState(page))[149]).toBe("active");
  const later = await canvasState(page);
  expect(later[0]).toBe("none");
  expect(later.filter((state) => state !== "none").length).toBeLessThan(10);
  expect(pageProblems).toEqual([]);
});

test("a click stores nothing; a two-point stroke is stored and exported as a stroked path with round caps", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await pressDraw(page);
  await page.fill("#draw-stroke-width", "6");
  await page.locator("#draw-stroke-width").dispatchEvent("input");
  await expect(page.locator("#stroke-width-value")).toHaveText("6");
  const canvas = await page.locator('.page[data-page-num="1"] .draw-canvas').boundingBox();
  await page.mouse.click(canvas.x + 100, canvas.y + 100);
  expect(await drawingRecords(page)).toEqual([]);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(false);

  await page.mouse.move(canvas.x + 100, canvas.y + 200);
  await page.mouse.down();
  await page.mouse.move(canvas.x + 300, canvas.y + 260);
  await page.mouse.up();
  const [[key, [record]]] = await drawingRecords(page);
  expect(key).toBe(1);
  expect(record).toMatchObject({ color: "#000000", strokeWidth: 6, x: 100, y: 200, width: 200, height: 60 });
  expect(record.paths).toEqual([
    { x: 100, y: 200 },
    { x: 300, y: 260 },
  ]);
  await expect(page.locator('.page[data-page-num="1"] .drawing-element')).toHaveCount(1);

  const { path } = await downloadExport(page, "drawing.pdf");
  const trace = run("mutool", ["trace", path, "1"]);
  const strokes = [...trace.matchAll(/<stroke_path ([^>]*)>/g)].map((match) => match[1]);
  expect(strokes.length).toBe(1);
  expect(strokes[0]).toMatch(/linewidth="4\.5"/);
  expect(strokes[0]).toMatch(/linecap="1,1,1"|linecap="round/);
  // From (100, 200) to (300, 260) base px: 75, 150 and 225, 195 pt from the top.
  const body = trace.slice(trace.indexOf("<stroke_path"), trace.indexOf("</stroke_path>"));
  const points = [...body.matchAll(/<(?:moveto|lineto) x="([\d.-]+)" y="([\d.-]+)"/g)].map((m) => [
    Number(m[1]),
    Number(m[2]),
  ]);
  expect(points).toHaveLength(2);
  expect(points[0][0]).toBeCloseTo(75, 1);
  expect(points[1][0]).toBeCloseTo(225, 1);
  expect(Math.abs(points[1][1] - points[0][1])).toBeCloseTo(45, 1);
  expect(pageProblems).toEqual([]);
});

test("undo and redo in draw mode keep active canvases; leaving the mode keeps them inactive", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await pressDraw(page);
  const canvas = await page.locator('.page[data-page-num="1"] .draw-canvas').boundingBox();
  await page.mouse.move(canvas.x + 50, canvas.y + 50);
  await page.mouse.down();
  await page.mouse.move(canvas.x + 90, canvas.y + 80, { steps: 3 });
  await page.mouse.up();
  await expect(page.locator(".drawing-element")).toHaveCount(1);
  await page.keyboard.press("Control+z");
  await expect(page.locator(".drawing-element")).toHaveCount(0);
  expect(await drawingRecords(page)).toEqual([]);
  expect((await canvasState(page))[0]).toBe("active");
  await page.keyboard.press("Control+y");
  await expect(page.locator(".drawing-element")).toHaveCount(1);
  expect((await canvasState(page))[0]).toBe("active");

  await page.evaluate(() => document.getElementById("default-mode").click());
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.isDrawMode)).toBe(false);
  expect(await canvasState(page)).toEqual(["inactive", "inactive"]);
  expect(await page.evaluate(() => document.getElementById("draw-picker").classList.contains("visible"))).toBe(false);
  expect(pageProblems).toEqual([]);
});
