// Recognised text stays out of the export where a box covers it. Page
// composition draws the recognised lines as invisible text after the
// redaction engine has removed what lay under the boxes, so a line under a
// redaction box or a queued personal-data mask would bring the removed
// words back; every such line is left out (the visible page under it is
// blank already). All areas are compared as fractions of the shown page,
// origin top left.

import { recordsOnPage } from "../elements/element-maps.js";
import { piiState } from "../pii/state.js";
import { pageBoxBaseSize, pageBoxByOriginal } from "../render/page-lookup.js";
import { ExportRefusal } from "./engine-seams.js";
import { turnedBoxCorners } from "./redaction-boxes.js";

/** The area of a redaction box (base px, turned by its rotation) as [left, top, right, bottom] fractions of `base`. */
export function redactionBoxArea(box, base) {
  const corners = turnedBoxCorners(box);
  const xs = corners.map(([x]) => x / base.width);
  const ys = corners.map(([, y]) => y / base.height);
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
}

/** A preview mask ({rect: [left, top, right, bottom] px at its `zoom`}) as fractions of `base`. */
export function maskArea(mask, base) {
  const zoom = Number(mask?.zoom) > 0 ? Number(mask.zoom) : 1;
  const [left, top, right, bottom] = mask.rect.map(Number);
  return [left / zoom / base.width, top / zoom / base.height, right / zoom / base.width, bottom / zoom / base.height];
}

function blockArea(block) {
  const bounds = block?.bounds;
  const [x, y, width, height] = (
    Array.isArray(bounds) ? bounds : [bounds?.x, bounds?.y, bounds?.width, bounds?.height]
  ).map(Number);
  return [x, y, width, height].every(Number.isFinite) ? [x, y, x + width, y + height] : null;
}

function overlaps(first, second) {
  return (
    Math.min(first[2], second[2]) > Math.max(first[0], second[0]) &&
    Math.min(first[3], second[3]) > Math.max(first[1], second[1])
  );
}

/**
 * The recognised blocks whose bounds meet none of `areas` with positive
 * area. A block without readable bounds is kept: it is not drawn anyway.
 */
export function blocksClearOfAreas(blocks, areas) {
  return blocks.filter((block) => {
    const area = blockArea(block);
    return !area || !areas.some((cover) => overlaps(area, cover));
  });
}

/**
 * The covered areas of original page `original`: its redaction boxes and
 * its queued personal-data masks. Throws an `ExportRefusal` when the page
 * has covers but its page box cannot be measured, so no covered line is
 * drawn by mistake.
 */
export function coveredAreasOfPage(original, { document = globalThis.document, masks = piiState.piiMaskRects } = {}) {
  const boxes = recordsOnPage("blackBoxes", original);
  const pageMasks = (masks?.get(original) ?? []).filter((mask) => Array.isArray(mask?.rect) && mask.rect.length === 4);
  if (boxes.length === 0 && pageMasks.length === 0) return [];
  const base = pageBoxBaseSize(pageBoxByOriginal(original, document));
  if (!base || !(base.width > 0) || !(base.height > 0)) {
    throw new ExportRefusal(
      `The recognised text of page ${original} lies near redaction boxes whose place could not be measured; the export is stopped so no covered text is drawn.`,
    );
  }
  return [...boxes.map((box) => redactionBoxArea(box, base)), ...pageMasks.map((mask) => maskArea(mask, base))];
}
