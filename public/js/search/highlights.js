// Highlights of the find results inside the text-layer spans. A span's
// content is rebuilt as text nodes and inner highlight spans, so the
// document's text only ever enters the page as text, and its text stays
// the same; clearing unwraps the highlights back into plain text.

import { findState } from "./find-state.js";
import { getTextLayerSpans } from "./text-layer-model.js";

const APPENDED = "appended";
const MIDDLE = "middle";

function spansOf(result) {
  return getTextLayerSpans(result.pageContainer.querySelector(".textLayer"));
}

// Wraps [start, end) of a span's text into a highlight of `classes`. The
// span's text is read from its current content, highlights included.
function wrapRange(span, start, end, classes) {
  const text = span.textContent;
  const from = Math.max(0, Math.min(start, text.length));
  const to = Math.max(from, Math.min(end, text.length));
  if (to === from) return;
  const pieces = [];
  let offset = 0;
  for (const node of [...span.childNodes]) {
    const length = node.textContent.length;
    const nodeStart = offset;
    offset += length;
    if (node.nodeType !== Node.TEXT_NODE || nodeStart >= to || offset <= from) {
      pieces.push(node);
      continue;
    }
    const value = node.textContent;
    const cutFrom = Math.max(0, from - nodeStart);
    const cutTo = Math.min(length, to - nodeStart);
    if (cutFrom > 0) pieces.push(document.createTextNode(value.slice(0, cutFrom)));
    const mark = document.createElement("span");
    mark.className = [...classes, APPENDED].join(" ");
    mark.textContent = value.slice(cutFrom, cutTo);
    pieces.push(mark);
    if (cutTo < length) pieces.push(document.createTextNode(value.slice(cutTo)));
  }
  span.replaceChildren(...pieces);
}

function highlightResult(result, selected) {
  const spans = spansOf(result);
  const extra = selected ? ["selected"] : [];
  const { begin, end } = result;
  if (begin.divIdx === end.divIdx) {
    const span = spans[begin.divIdx];
    if (span) wrapRange(span, begin.offset, end.offset, ["highlight", ...extra]);
    return;
  }
  const first = spans[begin.divIdx];
  if (first) wrapRange(first, begin.offset, first.textContent.length, ["highlight", "begin", ...extra]);
  for (let index = begin.divIdx + 1; index < end.divIdx; index += 1) {
    spans[index]?.classList.add("highlight", MIDDLE, ...extra);
  }
  const last = spans[end.divIdx];
  if (last) wrapRange(last, 0, end.offset, ["highlight", "end", ...extra]);
}

// Unwraps the highlights under `root`: appended highlight elements become
// plain text again, middle marks go.
function clearHighlightsUnder(root, scope) {
  for (const mark of root.querySelectorAll(`${scope} .textLayer .highlight.appended`)) {
    const parent = mark.parentNode;
    mark.replaceWith(document.createTextNode(mark.textContent));
    parent?.normalize();
  }
  for (const span of root.querySelectorAll(`${scope} .textLayer .highlight.middle`)) {
    span.classList.remove("highlight", MIDDLE, "selected");
  }
}

/** Removes every highlight: appended highlight elements become plain text again, middle marks go. */
export function clearSearchHighlights() {
  clearHighlightsUnder(document, "#pdf-container");
}

function compareResults(a, b) {
  return a.pageNum - b.pageNum || a.begin.divIdx - b.begin.divIdx || a.begin.offset - b.begin.offset;
}

function highlightResults(results) {
  const current = findState.searchResults[findState.currentSearchIndex] ?? null;
  // Later matches in a span first, so earlier offsets stay valid text offsets.
  const ordered = [...results].sort(compareResults).reverse();
  for (const result of ordered) highlightResult(result, result === current);
}

/** Draws the highlights of every result, the current one "selected". */
export function highlightSearchResults() {
  clearSearchHighlights();
  highlightResults(findState.searchResults);
}

/** Removes the highlights of the page boxes `pageBoxes` only. */
export function clearHighlightsOfPages(pageBoxes) {
  for (const pageBox of new Set(pageBoxes)) if (pageBox) clearHighlightsUnder(pageBox, ":scope");
}

/**
 * Draws anew the highlights of the results on the page boxes `pageBoxes`,
 * the current one "selected", and leaves every other page as it is: when
 * only these pages' results or the current result changed, the document
 * then shows what `highlightSearchResults` would draw, at the cost of these
 * pages alone.
 */
export function highlightResultsOfPages(pageBoxes) {
  const pages = new Set(pageBoxes.filter(Boolean));
  clearHighlightsOfPages([...pages]);
  highlightResults(findState.searchResults.filter((result) => pages.has(result.pageContainer)));
}

// The nearest ancestor that scrolls, else the document's scrolling element.
function scrollerOf(node) {
  for (let parent = node.parentElement; parent; parent = parent.parentElement) {
    const style = getComputedStyle(parent);
    const scrolls = (axis) => /(auto|scroll)/u.test(style[`overflow${axis}`]);
    if (
      (scrolls("Y") && parent.scrollHeight > parent.clientHeight) ||
      (scrolls("X") && parent.scrollWidth > parent.clientWidth)
    )
      return parent;
  }
  return document.scrollingElement ?? document.documentElement;
}

function visibleBox(scroller) {
  if (scroller === document.scrollingElement || scroller === document.documentElement) {
    return { top: 0, left: 0, bottom: window.innerHeight, right: window.innerWidth };
  }
  const rect = scroller.getBoundingClientRect();
  return {
    top: rect.top + scroller.clientTop,
    left: rect.left + scroller.clientLeft,
    bottom: rect.top + scroller.clientTop + scroller.clientHeight,
    right: rect.left + scroller.clientLeft + scroller.clientWidth,
  };
}

// Where `scroller` must stand for `target` to sit in the middle of its view.
function centredPosition(scroller, target) {
  const box = target.getBoundingClientRect();
  const view = visibleBox(scroller);
  return {
    top: scroller.scrollTop + (box.top + box.height / 2) - (view.top + view.bottom) / 2,
    left: scroller.scrollLeft + (box.left + box.width / 2) - (view.left + view.right) / 2,
  };
}

function isInView(scroller, target) {
  const box = target.getBoundingClientRect();
  const view = visibleBox(scroller);
  return box.top >= view.top && box.bottom <= view.bottom && box.left >= view.left && box.right <= view.right;
}

// A smooth scroll the webview drops or cuts short (pages laid out anew
// while it runs) is finished at once after this long.
const SMOOTH_SCROLL_SETTLE_MS = 700;

/**
 * Scrolls the result at `index` into the middle of the view, smoothly,
 * through the scrolling area that holds it; when the match is still not
 * in view once the smooth scroll should have ended, it is put there at once.
 */
export function scrollToResult(index) {
  const result = findState.searchResults[index];
  if (!result) return;
  const span = spansOf(result)[result.begin.divIdx];
  if (!span) return;
  const target = span.querySelector(".highlight.selected") ?? span.querySelector(".highlight") ?? span;
  const scroller = scrollerOf(target);
  scroller.scrollTo({ ...centredPosition(scroller, target), behavior: "smooth" });
  setTimeout(() => {
    if (!target.isConnected || findState.searchResults[findState.currentSearchIndex] !== result) return;
    if (!isInView(scroller, target)) scroller.scrollTo({ ...centredPosition(scroller, target), behavior: "auto" });
  }, SMOOTH_SCROLL_SETTLE_MS);
}
