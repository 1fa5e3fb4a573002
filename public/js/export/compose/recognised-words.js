// Where the words of a recognised line sit: the line's baseline and angle
// fitted through its word boxes, and the size of its letters, so that each
// word can be drawn at its own left edge on the line's baseline, turned
// with the line. Units are those of the shown page, origin top left, y
// downwards.

// Word boxes whose bottom lies more than this share of the line's letter
// height below the fitted line hold a descender; the baseline is fitted
// through the others.
const DESCENDER_SHARE = 0.12;
// The ascender (cap) height of the export's sans-serif faces, as a share of the font size.
const ASCENDER_EM = 0.72;
// A turn of more than this (radians, about 11°) is no scanned line's tilt: the line is drawn upright.
const MAX_TILT = 0.2;

function validWords(block) {
  const words = Array.isArray(block?.words) ? block.words : [];
  return words.filter(
    (word) =>
      typeof word?.text === "string" &&
      word.text.trim() !== "" &&
      Array.isArray(word.bounds) &&
      word.bounds.length === 4 &&
      word.bounds.every(Number.isFinite) &&
      word.bounds[2] > 0 &&
      word.bounds[3] > 0,
  );
}

/** Least-squares line y = a + m x through points; a flat line at their mean for one point or one x. */
function fitLine(points) {
  const n = points.length;
  const mx = points.reduce((sum, p) => sum + p.x, 0) / n;
  const my = points.reduce((sum, p) => sum + p.y, 0) / n;
  let sxx = 0;
  let sxy = 0;
  for (const p of points) {
    sxx += (p.x - mx) ** 2;
    sxy += (p.x - mx) * (p.y - my);
  }
  const m = sxx > 0 ? sxy / sxx : 0;
  return { a: my - m * mx, m };
}

function boxesOf(block, width, height) {
  return validWords(block).map((word) => {
    const [x, y, w, h] = word.bounds;
    return { text: word.text.trim(), left: x * width, top: y * height, width: w * width, height: h * height };
  });
}

const bottomOf = (word) => ({ x: word.left + word.width / 2, y: word.top + word.height });

// Lines with fewer words than this tell nothing of the tilt: two words, one with a descender, would tilt it.
const MIN_TILT_WORDS = 3;
// Words to try pairs of, which bounds the work on a line.
const MAX_TILT_WORDS = 40;

/**
 * The slope of one line's baseline from its word boxes' bottoms, or null
 * with too few words: of the lines through two bottoms, the one that most
 * bottoms lie on and fewest lie above (no letter rests above its baseline;
 * descenders reach below), refitted through the bottoms on it.
 */
function lineSlope(words) {
  if (words.length < MIN_TILT_WORDS) return null;
  const points = words.slice(0, MAX_TILT_WORDS).map(bottomOf);
  const tolerance = DESCENDER_SHARE * Math.min(...words.map((word) => word.height));
  let best = null;
  let bestScore = -Infinity;
  for (let i = 0; i < points.length; i++) {
    for (let j = i + 1; j < points.length; j++) {
      if (points[j].x === points[i].x) continue;
      const m = (points[j].y - points[i].y) / (points[j].x - points[i].x);
      if (Math.abs(Math.atan(m)) > MAX_TILT) continue;
      const residuals = points.map((p) => p.y - (points[i].y + m * (p.x - points[i].x)));
      const on = points.filter((_, k) => Math.abs(residuals[k]) <= tolerance);
      const above = residuals.filter((r) => r < -tolerance).length;
      const score = on.length - above;
      if (score > bestScore) [best, bestScore] = [on, score];
    }
  }
  return best && best.length >= 2 ? fitLine(best).m : null;
}

/** The tilt (slope, y down per x across) of the recognised lines of a page: the median of its lines' slopes; 0 without any. */
export function recognisedPageSlope(blocks, width, height) {
  const slopes = (blocks ?? [])
    .map((block) => lineSlope(boxesOf(block, width, height)))
    .filter((slope) => slope !== null)
    .sort((a, b) => a - b);
  if (slopes.length === 0) return 0;
  const middle = Math.floor(slopes.length / 2);
  return slopes.length % 2 === 1 ? slopes[middle] : (slopes[middle - 1] + slopes[middle]) / 2;
}

/**
 * The words of `block` laid out on `width` × `height` (the shown page),
 * on a baseline of the page's `slope` (recognisedPageSlope): null when the
 * block has no usable words; else {angle (radians, positive when the line
 * runs down to the right), size (the font size whose ascender height the
 * line's letters have), words: [{text, x, y, width}]} with (x, y) the point
 * of the baseline under the word's left edge and width the word's length
 * along the baseline. The baseline is the one most word bottoms lie on,
 * the highest of those in a tie (descenders reach below it).
 */
export function recognisedWordPlaces(block, width, height, slope = 0) {
  const words = boxesOf(block, width, height);
  if (words.length === 0) return null;
  const m = Math.abs(Math.atan(slope)) <= MAX_TILT ? slope : 0;
  const letters = Math.max(...words.map((word) => word.height - word.width * Math.abs(m)));
  const tolerance = DESCENDER_SHARE * letters;
  const intercepts = words.map((word) => {
    const bottom = bottomOf(word);
    return bottom.y - m * bottom.x;
  });
  let intercept = intercepts[0];
  let count = 0;
  for (const candidate of intercepts) {
    const on = intercepts.filter((other) => Math.abs(other - candidate) <= tolerance).length;
    if (on > count || (on === count && candidate < intercept)) [intercept, count] = [candidate, on];
  }
  const resting = words.filter((_, k) => Math.abs(intercepts[k] - intercept) <= tolerance);
  // Letter height: the tallest word that rests on the baseline, its tilt taken off.
  const ascender = Math.max(...resting.map((word) => word.height - word.width * Math.abs(m)));
  const angle = Math.atan(m);
  return {
    angle,
    size: Math.max(1, ascender / ASCENDER_EM),
    words: words.map((word) => ({
      text: word.text,
      x: word.left,
      y: intercept + m * word.left,
      width: word.width / Math.cos(angle),
    })),
  };
}
