// Recomputing every page box's `--total-scale-factor` after the pages moved
// or the page finished loading, at any zoom.

import { elementMaps } from "../elements/element-maps.js";
import { getCurrentPdf } from "../state/loaded-state.js";
import { setTotalScaleFactor } from "./page-box.js";
import { queryAll } from "../dom.js";

const FULL_TURN = 360;

/**
 * Sets `--total-scale-factor` of every page box of the open document from
 * its canvas's width at zoom 1 and the page's width in points at its total
 * rotation (its own plus the user's); the zoom reaches the layers through
 * their scale transform only. Inserted blank pages (beyond the
 * document's page count) are skipped. Does nothing without a document.
 */
export async function updateScaleFactors() {
  const pdf = getCurrentPdf();
  if (!pdf) return;
  for (const box of queryAll("#pdf-container .page")) {
    const original = Number(box.dataset.originalPage);
    if (!Number.isInteger(original) || original < 1 || original > pdf.numPages) continue;
    const page = await pdf.getPage(original);
    const userRotation = elementMaps.pageRotations.get(original) ?? 0;
    setTotalScaleFactor(box, page, (page.rotate + userRotation) % FULL_TURN);
  }
}
