// Geometry of element handles: where the resize handles, the rotation
// handle and the delete button of an element sit for its box and angle,
// reading the angle of a rotation transform, and normalising angles.
// A leaf module: no DOM.

const FULL_TURN = 360;
const RADIANS_PER_DEGREE = Math.PI / 180;

/** Half the size of a round corner handle: its top-left is the point − this. */
export const CORNER_HANDLE_OFFSET = 7;
/** A side bar's offsets across and along its length (element kinds other than form fields). */
export const SIDE_BAR_OFFSETS = Object.freeze({ across: 5, along: 12 });
/** A form field's side bar is thinner. */
export const INPUT_BOX_SIDE_BAR_OFFSETS = Object.freeze({ across: 3, along: 10 });
/** The rotation handle sits this far below the element's bottom edge, on its axis. */
export const ROTATION_HANDLE_GAP = 20;
/** Half the rotation handle's size. */
export const ROTATION_HANDLE_OFFSET = 12;
/** Delete button offset from the top-right corner, selected and not. */
export const DELETE_BUTTON_SHIFT = Object.freeze({ selected: Object.freeze([5, -25]), idle: Object.freeze([5, -15]) });
/** Half the delete button's size. */
export const DELETE_BUTTON_OFFSET = 10;

/** Corner handles and side bars every rotatable kind has, with their offsets from the centre in half sizes. */
export const CORNER_POSITIONS = Object.freeze({
  "top-left": [-1, -1],
  "top-right": [1, -1],
  "bottom-left": [-1, 1],
  "bottom-right": [1, 1],
});
export const SIDE_POSITIONS = Object.freeze({ "middle-left": [-1, 0], "middle-right": [1, 0] });
export const TOP_BOTTOM_POSITIONS = Object.freeze({ "top-middle": [0, -1], "bottom-middle": [0, 1] });

/** `degrees` taken into [0, 360): −10 gives 350, 370 gives 10. Non-finite input gives 0. */
export function normalizeAngle(degrees) {
  const value = Number(degrees);
  if (!Number.isFinite(value)) return 0;
  const turned = value % FULL_TURN;
  const angle = turned < 0 ? turned + FULL_TURN : turned;
  return angle === FULL_TURN ? 0 : angle + 0;
}

/**
 * The angle in degrees of a CSS transform: "rotate(33deg)" or a computed
 * "matrix(a, b, c, d, e, f)". 0 for "none", an empty value or anything
 * unreadable. The answer is normalised into [0, 360).
 */
export function rotationOfTransform(transform) {
  const text = String(transform ?? "").trim();
  const rotate = /rotate\(\s*(-?[\d.]+(?:e-?\d+)?)deg\s*\)/i.exec(text);
  if (rotate) return normalizeAngle(Number(rotate[1]));
  const matrix = /^matrix\(\s*([^,]+),\s*([^,]+),/i.exec(text);
  if (matrix) {
    const degrees = Math.atan2(Number(matrix[2]), Number(matrix[1])) / RADIANS_PER_DEGREE;
    return normalizeAngle(Math.round(degrees * 1e6) / 1e6);
  }
  return 0;
}

/** The point (x, y) turned clockwise on screen by `degrees` about the origin. */
export function rotateOffset(x, y, degrees) {
  const radians = degrees * RADIANS_PER_DEGREE;
  const cos = Math.cos(radians);
  const sin = Math.sin(radians);
  return { x: x * cos - y * sin, y: x * sin + y * cos };
}

function centreOf({ left, top, width, height }) {
  return { x: left + width / 2, y: top + height / 2 };
}

function turnedPoint(box, dx, dy, angle) {
  const centre = centreOf(box);
  const offset = rotateOffset(dx, dy, angle);
  return { x: centre.x + offset.x, y: centre.y + offset.y };
}

/**
 * Top-left corners of the handles of an element box {left, top, width,
 * height} (screen px) turned by `angle` degrees about its centre.
 * `sideBars` gives the side bars' {across, along} offsets;
 * `withTopBottom` adds the top and bottom bars (redaction boxes, which
 * swap the offsets: across along the vertical axis).
 * Answers {name: {left, top}} for the four corners, the two side bars and,
 * when asked, "top-middle" and "bottom-middle".
 * @param {{width: number, height: number, left?: number, top?: number}} box
 * @param {number} [angle]
 * @param {{sideBars?: {across: number, along: number}, withTopBottom?: boolean}} [options]
 * @returns {Record<string, {left: number, top: number}>}
 */
export function handlePositions(box, angle = 0, { sideBars = SIDE_BAR_OFFSETS, withTopBottom = false } = {}) {
  const halfW = box.width / 2;
  const halfH = box.height / 2;
  /** @type {Record<string, {left: number, top: number}>} */
  const placed = {};
  for (const [name, [sx, sy]] of Object.entries(CORNER_POSITIONS)) {
    const point = turnedPoint(box, sx * halfW, sy * halfH, angle);
    placed[name] = { left: point.x - CORNER_HANDLE_OFFSET, top: point.y - CORNER_HANDLE_OFFSET };
  }
  for (const [name, [sx]] of Object.entries(SIDE_POSITIONS)) {
    const point = turnedPoint(box, sx * halfW, 0, angle);
    placed[name] = { left: point.x - sideBars.across, top: point.y - sideBars.along };
  }
  if (withTopBottom) {
    for (const [name, [, sy]] of Object.entries(TOP_BOTTOM_POSITIONS)) {
      const point = turnedPoint(box, 0, sy * halfH, angle);
      placed[name] = { left: point.x - sideBars.along, top: point.y - sideBars.across };
    }
  }
  return placed;
}

/** Top-left of the rotation handle: on the element's axis, height / 2 + 20 below the centre, turned. */
export function rotationHandlePosition(box, angle = 0) {
  const point = turnedPoint(box, 0, box.height / 2 + ROTATION_HANDLE_GAP, angle);
  return { left: point.x - ROTATION_HANDLE_OFFSET, top: point.y - ROTATION_HANDLE_OFFSET };
}

/**
 * Top-left of the delete button: the top-right corner turned about the
 * centre, moved by (5, −25) (selected) or (5, −15) turned alike, then − 10.
 */
export function deleteButtonPosition(box, angle = 0, selected = false) {
  const corner = turnedPoint(box, box.width / 2, -box.height / 2, angle);
  const [sx, sy] = selected ? DELETE_BUTTON_SHIFT.selected : DELETE_BUTTON_SHIFT.idle;
  const shift = rotateOffset(sx, sy, angle);
  return { left: corner.x + shift.x - DELETE_BUTTON_OFFSET, top: corner.y + shift.y - DELETE_BUTTON_OFFSET };
}

/** The pointer's angle in degrees around `centre`, measured clockwise on screen from the x axis. */
export function pointerAngle(centre, pointer) {
  return Math.atan2(pointer.y - centre.y, pointer.x - centre.x) / RADIANS_PER_DEGREE;
}

/** The element's angle after a rotation gesture: (start rotation + pointer angle − start angle) in [0, 360). */
export function rotatedAngle(startRotation, startPointerAngle, currentPointerAngle) {
  return normalizeAngle((Number(startRotation) || 0) + currentPointerAngle - startPointerAngle);
}
