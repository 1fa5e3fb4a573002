// Which spans of a text layer a drag from one point to another covers, and
// the part of each that is covered, from the spans' boxes alone. Boxes are
// {left, top, width, height, length} (length: the span's characters) in
// the points' coordinates. Imports nothing.

const charWidth = (box) => box.width / Math.max(1, box.length);
const holdsY = (box, y) => y >= box.top && y <= box.top + box.height;
const holdsX = (box, x) => x >= box.left && x <= box.left + box.width;
const clampOffset = (box, offset) => Math.min(Math.max(offset, 0), box.length);

// The span whose vertical middle is nearest to y (the first of equal distances).
function nearest(boxes, y) {
  let best = 0;
  let distance = Infinity;
  boxes.forEach((box, index) => {
    const gap = Math.abs(box.top + box.height / 2 - y);
    if (gap < distance) {
      distance = gap;
      best = index;
    }
  });
  return best;
}

function startOf(boxes, { x, y }) {
  const onLine = boxes.map((box, index) => [box, index]).filter(([box]) => holdsY(box, y));
  const inside = onLine.find(([box]) => holdsX(box, x));
  if (inside)
    return {
      index: inside[1],
      offset: clampOffset(inside[0], Math.floor((x - inside[0].left) / charWidth(inside[0]))),
    };
  const right = onLine.find(([box]) => box.left > x);
  if (right) return { index: right[1], offset: 0 };
  const index = nearest(boxes, y);
  return { index, offset: clampOffset(boxes[index], Math.floor((x - boxes[index].left) / charWidth(boxes[index]))) };
}

function endOf(boxes, { x, y }) {
  const onLine = boxes.map((box, index) => [box, index]).filter(([box]) => holdsY(box, y));
  const inside = onLine.find(([box]) => holdsX(box, x));
  if (inside)
    return { index: inside[1], offset: clampOffset(inside[0], Math.ceil((x - inside[0].left) / charWidth(inside[0]))) };
  const left = onLine.filter(([box]) => box.left + box.width < x).at(-1);
  if (left) return { index: left[1], offset: left[0].length };
  const index = nearest(boxes, y);
  return { index, offset: clampOffset(boxes[index], Math.ceil((x - boxes[index].left) / charWidth(boxes[index]))) };
}

/**
 * The covered parts of `boxes` (in document order) for a drag from
 * `start` to `end` ({x, y}): [{index, rect {left, top, width, height}}],
 * the first span cut on the left at its start offset, the last on the
 * right at its end offset; a drag backwards covers what the same drag
 * forwards does. Spans left with no width are skipped.
 */
export function coveredSpans(boxes, start, end) {
  if (boxes.length === 0) return [];
  let from = startOf(boxes, start);
  let to = endOf(boxes, end);
  if (from.index > to.index || (from.index === to.index && from.offset > to.offset)) {
    // Backwards: the end point starts and the start point ends.
    from = startOf(boxes, end);
    to = endOf(boxes, start);
    if (from.index > to.index || (from.index === to.index && from.offset > to.offset)) [from, to] = [to, from];
  }
  const covered = [];
  for (let index = from.index; index <= to.index; index += 1) {
    const box = boxes[index];
    const cw = charWidth(box);
    const left = index === from.index ? box.left + from.offset * cw : box.left;
    const right = index === to.index ? box.left + to.offset * cw : box.left + box.width;
    if (right - left <= 0) continue;
    covered.push({ index, rect: { left, top: box.top, width: right - left, height: box.height } });
  }
  return covered;
}
