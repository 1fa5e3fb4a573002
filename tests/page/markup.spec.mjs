// Text markup in Chromium: a highlight drag stores the covered text, draws
// yellow in a render of the export and keeps the text; a short drag adds
// nothing; a drag backwards marks the same spans; a line swatch recolours
// the selected underline; Delete and undo remove a markup.
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument } from "./export-helpers.mjs";
import { fixture, near } from "./open-helpers.mjs";
import { POINTS_PER_PX, pageText, renderPage } from "./compose-helpers.mjs";

test.describe.configure({ timeout: 90_000 });

const LINE = "The quick brown fox jumps over the lazy dog.";

async function arm(page, type) {
  await page.evaluate((id) => document.getElementById(id).click(), `${type}-mode`);
  await expect(page.locator(`#${type}-mode`)).toHaveClass(/active/);
}

async function lineBox(page) {
  const span = page.locator('.page[data-page-num="1"] .textLayer span', { hasText: LINE });
  return span.boundingBox();
}

async function drag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2);
  await page.mouse.move(to.x, to.y);
  await page.mouse.up();
}

function markups(page) {
  return page.evaluate(() => JSON.parse(JSON.stringify([...window.highlights].filter(([, list]) => list.length > 0))));
}

test("a highlight drag stores the covered text, draws yellow in the export and keeps the text", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await arm(page, "highlight");
  expect(
    await page.evaluate(() => [
      window.__QUILLSPAN_TEST__.isHighlightMode,
      document.querySelector(".page").classList.contains("highlight-mode"),
      document.getElementById("highlight-color-picker").classList.contains("visible"),
    ]),
  ).toEqual([true, true, true]);
  const box = await lineBox(page);
  const y = box.y + box.height / 2;
  await drag(page, { x: box.x - 20, y }, { x: box.x + box.width + 20, y });
  const [[key, [record]]] = await markups(page);
  expect(key).toBe(1);
  expect(record).toMatchObject({ type: "highlight", color: "rgba(255, 255, 0, 0.4)", text: LINE });
  expect(record.rects).toHaveLength(1);
  await expect(page.locator(".text-highlight")).toHaveCount(1);
  await expect(page.locator(".markup-preview")).toHaveCount(0);
  const [rect] = record.rects;
  expect(rect.width).toBeCloseTo(box.width, 0);

  const { path } = await downloadExport(page, "highlight.pdf");
  expect(pageText(path, 1)).toContain(LINE);
  const render = renderPage(path, 1);
  // Between two words' letters and in the rect's middle: translucent yellow over white.
  const sample = render.rgb((rect.x + rect.width * 0.5) * POINTS_PER_PX, (rect.y + 2) * POINTS_PER_PX);
  expect(near(sample, [255, 255, 153], 30)).toBe(true);
  const outside = render.rgb((rect.x + rect.width * 0.5) * POINTS_PER_PX, (rect.y - 20) * POINTS_PER_PX);
  expect(near(outside, [255, 255, 255], 10)).toBe(true);
  expect(pageProblems).toEqual([]);
});

test("a 4 px drag adds nothing; a drag backwards marks the same spans as forwards", async ({ page, pageProblems }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await arm(page, "strikethrough");
  const box = await lineBox(page);
  const y = box.y + box.height / 2;
  await drag(page, { x: box.x + 30, y }, { x: box.x + 34, y });
  expect(await markups(page)).toEqual([]);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(false);

  await drag(page, { x: box.x - 10, y }, { x: box.x + box.width + 10, y });
  await drag(page, { x: box.x + box.width + 10, y }, { x: box.x - 10, y });
  const [[, [forwards, backwards]]] = await markups(page);
  expect(backwards.rects).toEqual(forwards.rects);
  expect(backwards.text).toBe(forwards.text);
  expect(forwards).toMatchObject({ type: "strikethrough", color: "#ff0000" });
  expect(pageProblems).toEqual([]);
});

test("a blue line swatch turns the selected underline blue; Delete removes a markup and undo brings it back", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await arm(page, "underline");
  const box = await lineBox(page);
  const y = box.y + box.height / 2;
  await drag(page, { x: box.x - 10, y }, { x: box.x + box.width / 2, y });
  const node = page.locator(".text-underline");
  await expect(node).toHaveCount(1);
  await node.click();
  await expect(node).toHaveClass(/selected/);
  // The click on the page hid the swatches; the Underline button shows them again, the markup still selected.
  await arm(page, "underline");
  await page.click('#line-color-picker .line-color-option[data-color="#0066cc"]', { timeout: 5_000 });
  const [[, [record]]] = await markups(page);
  expect(record.color).toBe("#0066cc");
  expect(await node.evaluate((element) => getComputedStyle(element).color)).toBe("rgb(0, 102, 204)");

  await page.keyboard.press("Delete");
  await expect(page.locator(".text-underline")).toHaveCount(0);
  expect(await markups(page)).toEqual([]);
  expect(await page.evaluate(() => window.highlights.has(1))).toBe(false);
  await page.click("#undo-btn");
  await expect(page.locator(".text-underline")).toHaveCount(1);
  expect((await markups(page))[0][1][0].color).toBe("#0066cc");
  expect(pageProblems).toEqual([]);
});

test("a markup made while the automation captures one of its type belongs to that step alone", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await page.evaluate(() => {
    window.automationWorkflow = [
      { id: "step_1", type: "highlight", elementIds: ["mark_old"], config: { name: "Add Highlight" } },
    ];
    window.highlights.set(2, [
      { id: "mark_old", type: "highlight", color: "rgba(0, 255, 0, 0.4)", rects: [], text: "old" },
    ]);
    window.automationMarkupStepId = "step_1";
    window.automationMarkupType = "underline";
  });
  await arm(page, "highlight");
  const box = await lineBox(page);
  const y = box.y + box.height / 2;
  // A capture of another type leaves the step alone.
  await drag(page, { x: box.x - 10, y }, { x: box.x + box.width / 2, y });
  expect(
    await page.evaluate(() => [window.automationWorkflow[0].elementIds, window.automationMarkupStepId === null]),
  ).toEqual([["mark_old"], false]);

  await page.evaluate(() => {
    window.automationMarkupType = "highlight";
  });
  await drag(page, { x: box.x + box.width / 2, y }, { x: box.x + box.width + 10, y });
  const state = await page.evaluate(() => {
    const [, second] = window.highlights.get(1);
    return {
      step: JSON.parse(JSON.stringify(window.automationWorkflow[0])),
      second: JSON.parse(JSON.stringify(second)),
      old: window.highlights.has(2),
      ended: window.automationMarkupStepId === null,
      nodeOwner: document.querySelector(`.text-highlight[data-element-id="${second.id}"]`).dataset.automationStepId,
    };
  });
  expect(state.second.automationStepId).toBe("step_1");
  expect(state.step.elementIds).toEqual([state.second.id]);
  expect(state.step.config).toEqual({
    name: "Add Highlight",
    page: 1,
    color: "rgba(255, 255, 0, 0.4)",
    x: state.second.rects[0].x,
    y: state.second.rects[0].y,
  });
  expect(state).toMatchObject({ old: false, ended: true, nodeOwner: "step_1" });
  expect(pageProblems).toEqual([]);
});
