// The boxes of an output page as the composition needs them: the visible
// box the editor shows, the placement of base-px records on it, and the
// crop box of the user's margins.

import { pageBoxBaseSize } from "../../render/page-lookup.js";
import { createPagePlacement, cropBoxForVisualMargins, nearestQuarterTurn, visibleBoxOf } from "./placement.js";

const CROP_SIDES = ["top", "right", "bottom", "left"];

// A pdf-lib rectangle with its corners in any order, as {x, y, width, height}.
function normalized(rect) {
  const x = Math.min(rect.x, rect.x + rect.width);
  const y = Math.min(rect.y, rect.y + rect.height);
  return { x, y, width: Math.abs(rect.width), height: Math.abs(rect.height) };
}

/** The visible box of a pdf-lib page in points: its CropBox within its MediaBox. */
export function visibleBoxOfPage(page) {
  return visibleBoxOf(normalized(page.getMediaBox()), normalized(page.getCropBox()));
}

/**
 * The placement of `page` shown in `pageBox` (see createPagePlacement) at
 * the page's rotation after its turn; null when the page box has no canvas
 * to take the shown size from.
 */
export function placementOfPage(page, pageBox, rotation, zoom) {
  const base = pageBoxBaseSize(pageBox, zoom);
  if (!base || !(base.width > 0 && base.height > 0)) return null;
  return {
    base,
    placement: createPagePlacement({
      box: visibleBoxOfPage(page),
      baseWidth: base.width,
      baseHeight: base.height,
      rotation,
    }),
  };
}

/** True when `margins` ({top, right, bottom, left}, base px) crop anything. */
export function cropsAnything(margins) {
  return margins != null && CROP_SIDES.some((side) => Number(margins[side]) > 0);
}

/**
 * Sets `page`'s CropBox to the part of its visible box inside `margins`
 * (base px of the shown page, whose base size is `base`) at `rotation`.
 */
export function applyCropMargins(page, margins, base, rotation) {
  const box = visibleBoxOfPage(page);
  const turned = nearestQuarterTurn(rotation) % 180 !== 0;
  const [rw, rh] = turned ? [box.height, box.width] : [box.width, box.height];
  const across = rw / base.width;
  const down = rh / base.height;
  const margin = (side, scale) => (Number(margins[side]) || 0) * scale;
  const crop = cropBoxForVisualMargins(
    box.width,
    box.height,
    margin("left", across),
    margin("right", across),
    margin("top", down),
    margin("bottom", down),
    rotation,
  );
  page.setCropBox(box.x + crop.x, box.y + crop.y, crop.width, crop.height);
}
