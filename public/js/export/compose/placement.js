// Placement arithmetic of the page composition: from the base px of the
// element records (origin at the top left of the page as the editor shows
// it, turned by the page's total rotation) to PDF user space of the output
// page. The editor shows a page's visible box (its CropBox within its
// MediaBox), so every element is placed against that box, not against the
// MediaBox. A leaf module: no DOM, no pdf-lib.

const QUARTER = 90;
const HALF = 180;
const THREE_QUARTERS = 270;
const FULL = 360;

/** `degrees` as the nearest multiple of 90 in 0..270. */
export function nearestQuarterTurn(degrees) {
  const value = Number(degrees);
  if (!Number.isFinite(value)) return 0;
  return (((Math.round(value / QUARTER) * QUARTER) % FULL) + FULL) % FULL;
}

const isTurned = (rotation) => rotation === QUARTER || rotation === THREE_QUARTERS;

/**
 * Maps a rectangle given on the turned page (base px, origin top left) onto
 * the unturned page in the same units, origin top left. `pageWidth` and
 * `pageHeight` are the turned page's size. Rotation 90 gives (y, pageWidth
 * − x − width) with width and height swapped; 180 gives (pageWidth − x −
 * width, pageHeight − y − height); 270 gives (pageHeight − y − height, x)
 * with width and height swapped; any other value answers the input.
 */
export function transformCoordinatesForRotation(x, y, width, height, pageWidth, pageHeight, rotation) {
  switch (rotation) {
    case QUARTER:
      return { x: y, y: pageWidth - x - width, width: height, height: width };
    case HALF:
      return { x: pageWidth - x - width, y: pageHeight - y - height, width, height };
    case THREE_QUARTERS:
      return { x: pageHeight - y - height, y: x, width: height, height: width };
    default:
      return { x, y, width, height };
  }
}

/**
 * The visible box of a page: its CropBox clipped to its MediaBox, each
 * {x, y, width, height} in points. A CropBox that misses the MediaBox (or
 * none) answers the MediaBox.
 */
export function visibleBoxOf(mediaBox, cropBox) {
  if (!cropBox) return { ...mediaBox };
  const left = Math.max(mediaBox.x, cropBox.x);
  const bottom = Math.max(mediaBox.y, cropBox.y);
  const right = Math.min(mediaBox.x + mediaBox.width, cropBox.x + cropBox.width);
  const top = Math.min(mediaBox.y + mediaBox.height, cropBox.y + cropBox.height);
  if (right <= left || top <= bottom) return { ...mediaBox };
  return { x: left, y: bottom, width: right - left, height: top - bottom };
}

/**
 * The placement of one output page.
 *
 * Input: `box` the visible box {x, y, width, height} in points of the
 * unturned page; `baseWidth`, `baseHeight` the page's size in base px as
 * the editor shows it (turned); `rotation` the page's total rotation (a
 * multiple of 90).
 * Output: {rotation, angle, sx, sy, scale, width, height, toPdf(X, Y),
 * point(x, y), rect(x, y, w, h), rectPoints(X, Y, W, H), frame(X, Y)}: `sx`, `sy` points per base
 * px across and down the shown page; `scale` their minimum, for lengths;
 * `width`, `height` the shown page in points; `toPdf` a point of the shown
 * page in points (origin top left) in user space; `point` the same for base
 * px; `rect` a base-px rectangle as the axis-aligned user-space rectangle
 * it covers, `rectPoints` the same for a rectangle of the shown page in
 * points; `angle` the counter-clockwise turn (degrees) that shows drawn
 * text upright; `frame` the matrix [a, b, c, d, e, f] of an upright frame
 * whose origin is the shown point (X, Y) in points, y upwards.
 * Throws on a base size that is not positive.
 */
export function createPagePlacement({ box, baseWidth, baseHeight, rotation }) {
  if (!(baseWidth > 0 && baseHeight > 0)) throw new Error("The page's shown size is unknown");
  const turn = nearestQuarterTurn(rotation);
  const turned = isTurned(turn);
  const width = turned ? box.height : box.width;
  const height = turned ? box.width : box.height;
  const sx = width / baseWidth;
  const sy = height / baseHeight;

  function toPdf(X, Y) {
    switch (turn) {
      case QUARTER:
        return { x: box.x + Y, y: box.y + X };
      case HALF:
        return { x: box.x + box.width - X, y: box.y + Y };
      case THREE_QUARTERS:
        return { x: box.x + box.width - Y, y: box.y + box.height - X };
      default:
        return { x: box.x + X, y: box.y + box.height - Y };
    }
  }

  const point = (x, y) => toPdf(x * sx, y * sy);

  function rectPoints(X, Y, W, H) {
    const a = toPdf(X, Y);
    const b = toPdf(X + W, Y + H);
    return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(b.x - a.x), height: Math.abs(b.y - a.y) };
  }
  const rect = (x, y, w, h) => rectPoints(x * sx, y * sy, w * sx, h * sy);

  const radians = (turn * Math.PI) / HALF;
  const cos = Math.round(Math.cos(radians));
  const sin = Math.round(Math.sin(radians));
  function frame(X, Y) {
    const origin = toPdf(X, Y);
    return [cos, sin, -sin, cos, origin.x, origin.y];
  }

  return {
    rotation: turn,
    angle: turn,
    sx,
    sy,
    scale: Math.min(sx, sy),
    width,
    height,
    toPdf,
    point,
    rect,
    rectPoints,
    frame,
  };
}

/**
 * The crop box of margins given on the turned page (points), on an unturned
 * page of `pageWidth` × `pageHeight` points turned by `rotation`. Margins
 * are clamped so the box keeps at least 1 point in each direction.
 * Answers {x, y, width, height} relative to the page's lower-left corner.
 */
export function cropBoxForVisualMargins(pageWidth, pageHeight, left, right, top, bottom, rotation) {
  const turn = nearestQuarterTurn(rotation);
  const [rw, rh] = isTurned(turn) ? [pageHeight, pageWidth] : [pageWidth, pageHeight];
  const clamp = (value, limit) => Math.min(Math.max(0, Number(value) || 0), Math.max(0, limit));
  const l = clamp(left, rw);
  const r = clamp(right, rw - l);
  const b = clamp(bottom, rh);
  const t = clamp(top, rh - b);
  const turnedBox = { x: l, y: b, width: Math.max(0, rw - l - r), height: Math.max(0, rh - t - b) };
  const unturned = unturnCropBox(turnedBox, pageWidth, pageHeight, turn);
  const x = Math.min(Math.max(0, unturned.x), pageWidth);
  const y = Math.min(Math.max(0, unturned.y), pageHeight);
  return {
    x,
    y,
    width: Math.max(1, Math.min(pageWidth - x, unturned.width)),
    height: Math.max(1, Math.min(pageHeight - y, unturned.height)),
  };
}

function unturnCropBox({ x, y, width, height }, pageWidth, pageHeight, turn) {
  switch (turn) {
    case QUARTER:
      return { x: pageWidth - y - height, y: x, width: height, height: width };
    case HALF:
      return { x: pageWidth - x - width, y: pageHeight - y - height, width, height };
    case THREE_QUARTERS:
      return { x: y, y: pageHeight - x - width, width: height, height: width };
    default:
      return { x, y, width, height };
  }
}
