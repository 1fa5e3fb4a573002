// Helpers of the redaction-box and shape tests: setting the zoom, and the
// inner corner of a page box scrolled to the top of the page area.
import { expect } from "./support/fixtures.mjs";

/** Sets the zoom to `zoom` the way the zoom controls do and waits until it is in force. */
export async function setZoom(page, zoom) {
  await page.evaluate((value) => {
    window.currentZoom = value;
    window.__QUILLSPAN_TEST__.updateZoom(false);
  }, zoom);
  await expect.poll(() => page.evaluate(() => window.currentZoom)).toBe(zoom);
}

/**
 * Scrolls page box `num` to the top and answers its inner corner in client
 * px ({x, y}) with its inner size ({width, height}).
 */
export function pageOrigin(page, num = 1) {
  return page.evaluate((n) => {
    const box = document.querySelector(`#pdf-container .page[data-page-num="${n}"]`);
    box.scrollIntoView({ block: "start" });
    const rect = box.getBoundingClientRect();
    return {
      x: rect.left + box.clientLeft,
      y: rect.top + box.clientTop,
      width: box.clientWidth,
      height: box.clientHeight,
    };
  }, num);
}
