// Pure arithmetic of the find model: mapping a match in the joined page
// text back to spans, stepping through results, the count label, the text
// that takes the place of replaced spans and the rectangles of the masks.
// Imports nothing, so it runs in Node as well.

/**
 * The spans a match covers. `textItems` are {text, separatorAfter?} in
 * layer order; the match starts at `start` of their joined text (each text
 * followed by its separator) and is `length` long. Answers {startSpanIndex,
 * startOffset, endSpanIndex, endOffset} (end offset exclusive) or null when
 * either end falls outside the items.
 */
export function findSpansForMatch(textItems, start, length) {
  let position = 0;
  let startSpanIndex = -1;
  let startOffset = 0;
  for (let index = 0; index < textItems.length; index += 1) {
    const textLength = String(textItems[index]?.text ?? "").length;
    if (startSpanIndex < 0 && position + textLength > start) {
      startSpanIndex = index;
      // A match that starts on the separator before a span starts with it.
      startOffset = Math.max(0, start - position);
    }
    if (startSpanIndex >= 0 && position + textLength >= start + length) {
      return { startSpanIndex, startOffset, endSpanIndex: index, endOffset: Math.max(0, start + length - position) };
    }
    position += textLength + String(textItems[index]?.separatorAfter ?? "").length;
  }
  return null;
}

/** The index after `index` among `count` results, wrapping to the first. */
export function nextResultIndex(index, count) {
  return count > 0 ? (index + 1) % count : -1;
}

/** The index before `index` among `count` results; from the first (or none) the last. */
export function previousResultIndex(index, count) {
  if (count <= 0) return -1;
  return index <= 0 ? count - 1 : index - 1;
}

/** The count shown in the find bar: "i / n", "0 / 0" for a query without results, "" without a query. */
export function resultCountLabel(query, index, count) {
  if (!query) return "";
  if (count === 0) return "0 / 0";
  return `${index + 1} / ${count}`;
}

/**
 * The text that takes the place of one span in which the ranges
 * `[{start, end}]` (offsets in `spanText`, not overlapping) are replaced by
 * `replacement`; ranges are applied from the left, so one text box holds
 * every replacement of the span.
 */
export function replaceRangesInText(spanText, ranges, replacement) {
  const ordered = [...ranges].sort((a, b) => a.start - b.start);
  let text = "";
  let position = 0;
  for (const { start, end } of ordered) {
    if (start < position) continue;
    text += spanText.slice(position, start) + replacement;
    position = end;
  }
  return text + spanText.slice(position);
}

/** The smallest rectangle {left, top, right, bottom} holding every rectangle of `rects`. */
export function unionRect(rects) {
  return rects.reduce((union, rect) => ({
    left: Math.min(union.left, rect.left),
    top: Math.min(union.top, rect.top),
    right: Math.max(union.right, rect.right),
    bottom: Math.max(union.bottom, rect.bottom),
  }));
}

function isDrawable(rect) {
  return (
    Array.isArray(rect) && rect.length === 4 && rect.every(Number.isFinite) && rect[2] > rect[0] && rect[3] > rect[1]
  );
}

/**
 * The masks of one page in displayed px as [left, top, right, bottom]:
 * every edited span's base rect × `zoom`, then every personal-data mask's
 * rect × `zoom` ÷ its own zoom; rectangles that are not four finite
 * numbers with positive width and height are left out.
 */
export function pageMaskRects(spanRecords, piiMasks, zoom) {
  const z = Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
  const rects = [];
  for (const record of spanRecords ?? []) {
    if (Array.isArray(record?.rect)) rects.push(record.rect.map((value) => Number(value) * z));
  }
  for (const mask of piiMasks ?? []) {
    const own = Number(mask?.zoom) > 0 ? Number(mask.zoom) : 1;
    if (Array.isArray(mask?.rect)) rects.push(mask.rect.map((value) => (Number(value) * z) / own));
  }
  return rects.filter(isDrawable);
}
