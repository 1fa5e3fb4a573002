// A press on a node of any element kind (every class of the kind table) is
// the element's: a drag that starts on it does not pan the page area, and
// with the redaction tool armed it draws no box; the same drag from a node
// of no kind pans, and draws a box.
import { test, expect } from "./support/fixtures.mjs";
import { openDocument } from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";
import { setZoom } from "./placement-helpers.mjs";
import { ELEMENT_NODE_CLASSES } from "../../public/js/elements/kinds.js";

test.describe.configure({ timeout: 90_000 });

// Not an element: a press on it belongs to the page area.
const NO_KIND = "plain-node";
const KINDS = [...ELEMENT_NODE_CLASSES];

// Puts one node of each class in `classes` on page 1, side by side in a
// row near its top edge, above the page's layers; answers their centres.
function placeNodes(page, classes) {
  return page.evaluate((names) => {
    const box = document.querySelector('#pdf-container .page[data-page-num="1"]');
    return names.map((name, index) => {
      const node = document.createElement("div");
      node.className = name;
      node.dataset.pressTest = "true";
      Object.assign(node.style, {
        position: "absolute",
        left: `${20 + index * 45}px`,
        top: "20px",
        width: "40px",
        height: "30px",
        zIndex: "50",
      });
      box.append(node);
      const rect = node.getBoundingClientRect();
      return { name, x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
    });
  }, classes);
}

async function dragFrom(page, { x, y }) {
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 30, y + 40, { steps: 4 });
  await page.mouse.up();
}

const scroll = (page) =>
  page.evaluate(() => {
    const area = document.getElementById("pdf-container");
    return [area.scrollLeft, area.scrollTop];
  });

test("a drag that starts on any element kind does not pan; from a node of no kind it pans", async ({ page }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 2);
  await page.evaluate(() => {
    const area = document.getElementById("pdf-container");
    area.scrollLeft = 100;
    area.scrollTop = 0;
  });
  const nodes = await placeNodes(page, [...KINDS, NO_KIND]);
  const panned = {};
  for (const node of nodes) {
    const before = await scroll(page);
    await dragFrom(page, node);
    const after = await scroll(page);
    panned[node.name] = before[0] !== after[0] || before[1] !== after[1];
    // Back where it was, so that every node is under the same point.
    await page.evaluate(([left, top]) => {
      const area = document.getElementById("pdf-container");
      area.scrollLeft = left;
      area.scrollTop = top;
    }, before);
  }
  expect(panned).toEqual({ ...Object.fromEntries(KINDS.map((name) => [name, false])), [NO_KIND]: true });
});

test("with the redaction tool armed, a drag that starts on any element kind draws no box; from a node of no kind it draws one", async ({
  page,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 1);
  const nodes = await placeNodes(page, [...KINDS, NO_KIND]);
  const drawn = {};
  for (const node of nodes) {
    const before = await page.evaluate(() => window.blackBoxes.get(1)?.length ?? 0);
    await page.click("#markup-dropdown-btn");
    await page.click("#black-box-mode");
    await expect(page.locator("#automation-pending-action")).toHaveClass(/visible/);
    await dragFrom(page, node);
    drawn[node.name] = (await page.evaluate(() => window.blackBoxes.get(1)?.length ?? 0)) > before;
    // Disarmed (a drawn box disarms by itself), with nothing selected, for the next node.
    if (await page.locator("#pdf-container.rect-placement-mode").count()) await page.keyboard.press("Escape");
    await page.click("#default-mode");
  }
  expect(drawn).toEqual({ ...Object.fromEntries(KINDS.map((name) => [name, false])), [NO_KIND]: true });
});
