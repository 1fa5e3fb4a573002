// Helpers of the thumbnail and page-operation tests: documents built at
// test time, reading the pane and the page boxes, and driving the pane the
// way a user does (clicks, real mouse drags, the Page menu).
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { LETTER, longDocument, textDocument } from "../fixtures/documents/pdf-builders.mjs";
import { expect } from "./support/fixtures.mjs";

// Nudges of a drag's last point while waiting for the insertion place, and the wait between them.
const DROP_NUDGES = 20;
const DROP_NUDGE_WAIT_MS = 100;

const scratch = mkdtempSync(join(tmpdir(), "quillspan-pages-tests-"));
const built = new Map();

/** Path of a text PDF of `count` Letter pages; page n reads "Sheet page n of <count>". */
export async function sheetsPath(count) {
  const key = `sheets-${count}`;
  if (!built.has(key)) {
    const path = join(scratch, `${key}.pdf`);
    writeFileSync(
      path,
      await textDocument(
        "Sheet",
        Array.from({ length: count }, () => LETTER),
      ),
    );
    built.set(key, path);
  }
  return built.get(key);
}

/** Path of a long text PDF of `count` pages. */
export async function longPath(count) {
  const key = `long-${count}`;
  if (!built.has(key)) {
    const path = join(scratch, `${key}.pdf`);
    writeFileSync(path, await longDocument(count));
    built.set(key, path);
  }
  return built.get(key);
}

/** Waits until the pane holds `count` thumbnails. */
export async function waitForThumbnails(page, count) {
  await expect(page.locator("#preview-pane .preview-item")).toHaveCount(count, { timeout: 30_000 });
}

/** The thumbnails in `previewItems` order: visible number, label, original number, classes. */
export function thumbnails(page) {
  return page.evaluate(() =>
    window.previewItems.map((item) => ({
      num: Number(item.dataset.pageNum),
      label: item.querySelector(".preview-page-number").textContent,
      original: Number(item.dataset.originalPage),
      active: item.classList.contains("active"),
      selected: item.classList.contains("selected"),
    })),
  );
}

/** The original page numbers of the page boxes, in display order. */
export function pageBoxOriginals(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#pdf-container .page")].map((box) => Number(box.dataset.originalPage)),
  );
}

/** The thumbnail showing visible page `num`. */
export function thumbnail(page, num) {
  return page.locator(`#preview-pane .preview-item[data-page-num="${num}"]`);
}

/** Opens the pane the way the pointer does: moves over its edge strip. */
export async function hoverPane(page) {
  const pane = page.locator("#preview-pane");
  if (!(await pane.getAttribute("class")).includes("hover-open")) {
    await page.mouse.move(4, 400);
    await expect.poll(async () => (await pane.boundingBox()).x).toBeGreaterThanOrEqual(0);
  }
  const box = await pane.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + 20);
  await expect(pane).toHaveClass(/hover-open/);
}

/** Deletes visible page `num` with its thumbnail's × button. */
export async function deleteWithButton(page, num) {
  await hoverPane(page);
  await thumbnail(page, num).scrollIntoViewIfNeeded();
  await thumbnail(page, num).hover();
  await thumbnail(page, num).locator(".delete-page-btn").click();
}

/**
 * Drags the thumbnail of visible page `from` with real mouse events and
 * drops it just above the thumbnail of visible page `to` (or below the
 * last one when `to` is "end"). A target outside the pane's visible part
 * is reached by holding the pointer in the pane's scroll zone.
 */
export async function dragThumbnail(page, from, to) {
  await hoverPane(page);
  const source = thumbnail(page, from);
  await source.scrollIntoViewIfNeeded();
  const start = await source.boundingBox();
  const x = start.x + start.width / 2;
  await page.mouse.move(x, start.y + start.height / 2);
  await page.mouse.down();
  // Small steps first, so the browser starts a drag.
  await page.mouse.move(x, start.y + start.height / 2 + 10, { steps: 5 });
  const last = await page.evaluate(() => window.previewItems.length);
  const target = thumbnail(page, to === "end" ? last : to);
  const pane = await page.locator("#preview-pane").boundingBox();
  let box = await target.boundingBox();
  if (box.y < pane.y) {
    await page.mouse.move(x, pane.y + 5, { steps: 5 });
    await expect.poll(async () => (await target.boundingBox()).y).toBeGreaterThanOrEqual(pane.y);
  } else if (box.y + box.height > pane.y + pane.height) {
    await page.mouse.move(x, pane.y + pane.height - 5, { steps: 5 });
    await expect
      .poll(async () => {
        const now = await target.boundingBox();
        return now.y + now.height;
      })
      .toBeLessThanOrEqual(pane.y + pane.height);
  }
  box = await target.boundingBox();
  const y = to === "end" ? box.y + box.height - 2 : box.y + 2;
  await page.mouse.move(x, y, { steps: 10 });
  // Dropped once the pane shows an insertion place: on a busy machine the
  // browser may not have taken the last move yet, so the pointer is nudged
  // by a pixel between short waits.
  const indicator = page.locator("#preview-pane .insertion-indicator");
  for (let nudge = 0; nudge < DROP_NUDGES; nudge += 1) {
    await page.mouse.move(x, y + 1 + (nudge % 2), { steps: 2 });
    if (await indicator.isVisible()) break;
    await page.waitForTimeout(DROP_NUDGE_WAIT_MS);
  }
  await page.mouse.up();
}

/** Clicks the Page menu's `buttonId` ("rotate-mode", "rotate-all-mode"). */
export async function pageMenu(page, buttonId) {
  await page.click("#page-dropdown-btn");
  await page.click(`#${buttonId}`);
}

/** Makes visible page `num` current by clicking its thumbnail, then turns it `quarters` times. */
export async function rotateWithMenu(page, num, quarters = 1) {
  await hoverPane(page);
  await thumbnail(page, num).click();
  for (let turn = 0; turn < quarters; turn++) {
    await pageMenu(page, "rotate-mode");
    await page.evaluate(() => window.__QUILLSPAN_TEST__.whenPageRotationsIdle());
  }
}

/**
 * Brings the open document to the original pages `order` (others deleted)
 * with the user rotations `rotations` ({original: degrees}), all through
 * the thumbnails and the Page menu: × buttons, mouse drags, Rotate.
 */
export async function arrangeWithThumbnails(page, order, rotations = {}) {
  const count = await page.locator("#pdf-container .page").count();
  await waitForThumbnails(page, count);
  const originals = () => page.evaluate(() => window.previewItems.map((item) => Number(item.dataset.originalPage)));
  for (const original of (await originals()).filter((entry) => !order.includes(entry)).reverse()) {
    await deleteWithButton(page, (await originals()).indexOf(original) + 1);
  }
  for (let place = 0; place < order.length; place++) {
    const at = (await originals()).indexOf(order[place]);
    if (at !== place) await dragThumbnail(page, at + 1, place + 1);
  }
  expect(await originals()).toEqual(order);
  for (const [original, degrees] of Object.entries(rotations)) {
    await rotateWithMenu(page, order.indexOf(Number(original)) + 1, degrees / 90);
  }
  // Leave the focus in the page area, as after ordinary editing.
  await page.mouse.move(600, 400);
}
