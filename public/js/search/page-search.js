// Finding a query in the pages' text layers. A page's text is its spans'
// texts joined by the engines' own rule (one space wherever the items lie
// apart on a line or on different lines) and matched with the engines'
// occurrence search and case folding, so the count the find bar shows is
// the count the text engine finds. Edited and personal-data-masked spans
// count as empty text but keep their place, so indexes match the layer.

import { findTextOccurrences, needsSyntheticSpace } from "/core/index.js";
import { textItemOfSpan } from "../render/text-layer.js";
import { findSpansForMatch } from "./match-map.js";
import { getTextLayerSpans, isSpanExcluded } from "./text-layer-model.js";

const MIN_DIRECTION_LENGTH = 0.000001;

// The line geometry of a span's library item, in the engines' terms.
function lineGeometry(span, text) {
  const item = textItemOfSpan(span);
  const transform = Array.isArray(item?.transform) ? item.transform.map(Number) : [1, 0, 0, 1, 0, 0];
  const [a, b, c, d, x, y] = transform;
  const length = Math.hypot(a, b);
  const directionX = length > MIN_DIRECTION_LENGTH ? a / length : 1;
  const directionY = length > MIN_DIRECTION_LENGTH ? b / length : 0;
  const width = Number.isFinite(item?.width) ? item.width : 0;
  const fontSize = Math.max(Math.hypot(a, b), Math.hypot(c, d), Math.abs(d));
  return {
    text,
    page: 1,
    x: Number(x) || 0,
    y: Number(y) || 0,
    fontSize,
    directionX,
    directionY,
    endX: (Number(x) || 0) + directionX * width,
    endY: (Number(y) || 0) + directionY * width,
  };
}

/**
 * The find model of a text layer's spans: [{text, separatorAfter}] in
 * layer order, where `separatorAfter` is the space the engines count
 * before the next span with text.
 */
export function searchItemsOfSpans(spans) {
  const items = spans.map((span) => ({ text: isSpanExcluded(span) ? "" : span.textContent, separatorAfter: "" }));
  let previous = null;
  spans.forEach((span, index) => {
    const { text } = items[index];
    if (text.length === 0) return;
    const geometry = lineGeometry(span, text);
    if (previous && needsSyntheticSpace(previous.geometry, geometry)) items[previous.index].separatorAfter = " ";
    previous = { index, geometry };
  });
  return items;
}

/** The joined page text of find-model items. */
export function joinSearchItems(items) {
  return items.map((item) => item.text + item.separatorAfter).join("");
}

/**
 * The results of `query` on one page box, in text order: {pageNum,
 * pageContainer, begin {divIdx, offset}, end {divIdx, offset}, query}. A
 * page without a text layer gives none; a match that cannot be mapped to
 * spans is dropped.
 */
export function searchPageBox(pageBox, query, { caseSensitive = false } = {}) {
  const textLayer = pageBox.querySelector(".textLayer");
  if (!textLayer || !query) return [];
  const items = searchItemsOfSpans(getTextLayerSpans(textLayer));
  const pageNum = Number.parseInt(pageBox.dataset.pageNum ?? "", 10);
  const results = [];
  for (const { start, end } of findTextOccurrences(joinSearchItems(items), { text: query, caseSensitive })) {
    const mapped = findSpansForMatch(items, start, end - start);
    if (!mapped) continue;
    results.push({
      pageNum,
      pageContainer: pageBox,
      query,
      begin: { divIdx: mapped.startSpanIndex, offset: mapped.startOffset },
      end: { divIdx: mapped.endSpanIndex, offset: mapped.endOffset },
    });
  }
  return results;
}
