// Snapping a dragged element to the other elements of its page and the
// alignment guides shown meanwhile. Boxes are {left, top, width, height}
// in screen px. A leaf module: no DOM.

/** A snap is taken only when the edge is closer than this (screen px). */
export const SNAP_THRESHOLD = 5;
/** Guides of one direction closer than this are shown once. */
export const GUIDE_MERGE_DISTANCE = 1;

// The five checks of each axis, in the order they are tried: the dragged
// box's edge, and the other box's edge it is compared with.
const VERTICAL_CHECKS = Object.freeze([
  ["top", "top"],
  ["bottom", "bottom"],
  ["top", "bottom"],
  ["bottom", "top"],
  ["centre", "centre"],
]);
const HORIZONTAL_CHECKS = Object.freeze([
  ["left", "left"],
  ["right", "right"],
  ["left", "right"],
  ["right", "left"],
  ["centre", "centre"],
]);

function verticalEdges({ top, height }) {
  return { top, bottom: top + height, centre: top + height / 2 };
}

function horizontalEdges({ left, width }) {
  return { left, right: left + width, centre: left + width / 2 };
}

// Every check of one axis between the dragged box and the others, in order:
// {edge, target, delta} with delta = target − the dragged box's edge.
function axisCandidates(dragged, others, edgesOf, checks) {
  const own = edgesOf(dragged);
  const candidates = [];
  for (const other of others) {
    const theirs = edgesOf(other);
    for (const [edge, otherEdge] of checks) {
      candidates.push({ edge, target: theirs[otherEdge], delta: theirs[otherEdge] - own[edge] });
    }
  }
  return candidates;
}

function bestOf(candidates) {
  let best = null;
  for (const candidate of candidates) {
    const distance = Math.abs(candidate.delta);
    if (distance < SNAP_THRESHOLD && (best === null || distance < Math.abs(best.delta))) best = candidate;
  }
  return best;
}

/**
 * The snap of `dragged` against `others`: {x, y}, each null or
 * {edge, target, delta} — the closest check under 5 px on that axis, the
 * first of equal candidates winning (earlier element, earlier check).
 * Vertical checks (y) in order: top–top, bottom–bottom, top–bottom,
 * bottom–top, centre–centre; horizontal (x) likewise with left, right and
 * centre.
 */
export function calculateSnapPositions(dragged, others) {
  return {
    x: bestOf(axisCandidates(dragged, others, horizontalEdges, HORIZONTAL_CHECKS)),
    y: bestOf(axisCandidates(dragged, others, verticalEdges, VERTICAL_CHECKS)),
  };
}

function snappedStart(snap, size) {
  if (snap.edge === "left" || snap.edge === "top") return snap.target;
  if (snap.edge === "right" || snap.edge === "bottom") return snap.target - size;
  return snap.target - size / 2;
}

/**
 * `dragged` with the snap applied: left = target (left edge), target −
 * width (right edge) or target − width / 2 (centre); top likewise. An
 * axis without a snap under 5 px keeps its value.
 */
export function applySnap(dragged, snap) {
  const box = { ...dragged };
  if (snap.x && Math.abs(snap.x.delta) < SNAP_THRESHOLD) box.left = snappedStart(snap.x, dragged.width);
  if (snap.y && Math.abs(snap.y.delta) < SNAP_THRESHOLD) box.top = snappedStart(snap.y, dragged.height);
  return box;
}

function mergeClose(positions) {
  const kept = [];
  for (const position of positions) {
    if (!kept.some((other) => Math.abs(other - position) < GUIDE_MERGE_DISTANCE)) kept.push(position);
  }
  return kept;
}

/**
 * The alignment guides for `dragged` among `others`: {horizontal, vertical}
 * lists of positions (tops of horizontal lines from the vertical checks,
 * lefts of vertical lines from the horizontal checks), one per check under
 * 5 px, at the other element's edge or centre; positions closer than 1 px
 * are merged, the first staying.
 */
export function alignmentGuides(dragged, others) {
  const near = (candidates) => candidates.filter((c) => Math.abs(c.delta) < SNAP_THRESHOLD).map((c) => c.target);
  return {
    horizontal: mergeClose(near(axisCandidates(dragged, others, verticalEdges, VERTICAL_CHECKS))),
    vertical: mergeClose(near(axisCandidates(dragged, others, horizontalEdges, HORIZONTAL_CHECKS))),
  };
}
