// The personal-data scan over the document text model: per-page models
// tied to the text-layer spans, matches by category, their document-wide
// occurrence numbers, and the dedupe of overlapping results.

import { generateId } from "../elements/ids.js";
import { pageBoxByOriginal } from "../render/page-lookup.js";
import { categoryPatterns, DETERMINISTIC_PII_CATEGORIES } from "./categories.js";
import { occurrenceStartingAt } from "./document-text-model.js";

/** Text-box results sort after the page's text: this less page × 100000 + start. */
const ANNOTATION_INDEX_BASE = Number.MAX_SAFE_INTEGER;
const ANNOTATION_PAGE_STRIDE = 100000;

/** The spans of a text layer in document order: those with an id when any has one, else its direct spans. */
export function textLayerSpans(textLayer) {
  const marked = textLayer.querySelectorAll("[data-span-id]");
  if (marked.length > 0) return [...marked];
  return [...textLayer.children].filter((node) => node.tagName === "SPAN");
}

/**
 * One model per scanned page: the page boxes that show an original page
 * with a text layer, in original page order. `documentText` is the model
 * of document-text-model.js; `annotationsOf(pageNum)` gives the page's
 * text-box records.
 */
/**
 * @param {any} documentText
 * @param {{ annotationsOf?: (pageNum: number) => { id: string | number, text?: unknown }[] | undefined }} [options]
 */
export function buildPiiScanTextModel(documentText, { annotationsOf = (_pageNum) => [] } = {}) {
  const models = [];
  const pageNums = [...documentText.pages.keys()].sort((a, b) => a - b);
  const allItems = pageNums.flatMap((pageNum) => documentText.pages.get(pageNum));
  const nextStart = new Map(allItems.map((item, index) => [item, allItems[index + 1]?.start ?? item.end]));
  for (const pageNum of pageNums) {
    const pageContainer = pageBoxByOriginal(pageNum);
    const textLayer = pageContainer?.querySelector(".textLayer");
    if (!textLayer) continue;
    const spans = textLayerSpans(textLayer);
    const textItems = documentText.pages.get(pageNum).map((item) => {
      const element = spans[item.divIdx] ?? null;
      return {
        divIdx: item.divIdx,
        element,
        text: item.text,
        edited: element?.getAttribute("data-edited") === "true",
        pageNum,
        pageContainer,
        separatorAfter: " ".repeat(Math.max(0, nextStart.get(item) - item.end)),
      };
    });
    const annotationItems = (annotationsOf(pageNum) ?? [])
      .filter((record) => typeof record?.text === "string" && record.text.trim().length > 0)
      .map((record) => ({ annotationId: record.id, text: record.text, pageNum, pageContainer, annotation: record }));
    const first = documentText.pages.get(pageNum)[0];
    models.push({
      pageNum,
      pageContainer,
      textItems,
      annotationItems,
      pageText: textItems.map((item) => item.text + item.separatorAfter).join(""),
      globalStartIndex: first ? first.start : 0,
    });
  }
  return models;
}

/**
 * The spans of the match [start, start + length) over items that carry
 * `separatorAfter`: {startSpanIndex, startOffset, endSpanIndex, endOffset},
 * or null when either end falls outside the items.
 */
export function spansOfMatch(items, start, length) {
  let position = 0;
  let begin = null;
  for (let index = 0; index < items.length; index += 1) {
    const size = items[index].text.length;
    if (!begin && position + size > start) begin = { startSpanIndex: index, startOffset: start - position };
    if (begin && position + size >= start + length) {
      return { ...begin, endSpanIndex: index, endOffset: start + length - position };
    }
    position += size + (items[index].separatorAfter?.length ?? 0);
  }
  return null;
}

// Every match of one pattern in `text`: {text, index}. Zero-length matches
// are stepped over; with a group, the group's text at its last place
// inside the whole match.
function patternMatches(pattern, text, validate) {
  const regex = new RegExp(
    pattern.regex.source,
    pattern.regex.flags.includes("g") ? pattern.regex.flags : `${pattern.regex.flags}g`,
  );
  const found = [];
  for (let match = regex.exec(text); match; match = regex.exec(text)) {
    if (match[0].length === 0) {
      regex.lastIndex += 1;
      continue;
    }
    let value = match[0];
    let index = match.index;
    if (pattern.group !== undefined) {
      value = match[pattern.group];
      if (typeof value !== "string") continue;
      index = match.index + match[0].lastIndexOf(value);
    }
    if (value.trim().length === 0) continue;
    if (validate && !validate(value)) continue;
    found.push({ text: value, index });
  }
  return found;
}

function baseResult(category, categoryId, model, text) {
  return {
    id: generateId(),
    categoryId,
    categoryLabel: category.label,
    matchedText: text,
    pageNum: model.pageNum,
    pageContainer: model.pageContainer,
    replacement: "",
    approved: true,
  };
}

/**
 * The results of one category (`override`, else the table's entry) over the page models.
 * @param {any[]} models
 * @param {string} categoryId
 * @param {{ label: string, regex: RegExp } | null} [override]
 */
export function findPiiMatchesForCategory(models, categoryId, override) {
  const category = override ?? DETERMINISTIC_PII_CATEGORIES[categoryId];
  if (!category) return [];
  const results = [];
  for (const model of models) {
    for (const pattern of categoryPatterns(category)) {
      for (const match of patternMatches(pattern, model.pageText, category.validate)) {
        const spans = spansOfMatch(model.textItems, match.index, match.text.length);
        if (!spans) continue;
        const touched = model.textItems.slice(spans.startSpanIndex, spans.endSpanIndex + 1);
        if (touched.some((item) => item.edited)) continue;
        results.push({
          ...baseResult(category, categoryId, model, match.text),
          sourceType: "pdf-text",
          begin: { divIdx: model.textItems[spans.startSpanIndex].divIdx, offset: spans.startOffset },
          end: { divIdx: model.textItems[spans.endSpanIndex].divIdx, offset: spans.endOffset },
          globalStartIndex: model.globalStartIndex + match.index,
        });
      }
      for (const item of model.annotationItems) {
        for (const match of patternMatches(pattern, item.text, category.validate)) {
          results.push({
            ...baseResult(category, categoryId, model, match.text),
            sourceType: "annotation",
            annotationId: item.annotationId,
            annotationStartIndex: match.index,
            annotationLength: match.text.length,
            globalStartIndex: ANNOTATION_INDEX_BASE - (model.pageNum * ANNOTATION_PAGE_STRIDE + match.index),
          });
        }
      }
    }
  }
  return results;
}

/**
 * Sets each document-text result's `occurrence`: the rank, among every
 * literal occurrence of its text in the whole document text (matched by a
 * pattern or not, counted without overlap from the left), of the one that
 * starts where the result starts. 0 when an earlier overlapping occurrence
 * swallows it: no occurrence number can name it.
 */
export function assignPiiDocumentOccurrences(results, documentText) {
  documentText.prepareOccurrences(
    results.filter((result) => result.sourceType === "pdf-text").map((result) => result.matchedText),
  );
  for (const result of results) {
    if (result.sourceType !== "pdf-text") continue;
    result.occurrence = occurrenceStartingAt(documentText, result.matchedText, result.globalStartIndex).occurrence;
  }
  return results;
}

function resultKey(result) {
  const text = result.matchedText.toLowerCase();
  return result.sourceType === "annotation"
    ? `a|${result.annotationId}|${result.annotationStartIndex}|${text}`
    : `t|${result.pageNum}|${result.globalStartIndex}|${text}`;
}

/** The first result per place and text, so overlapping categories queue it once. */
export function dedupePiiResults(results) {
  const seen = new Set();
  return results.filter((result) => {
    const key = resultKey(result);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/** The results not yet in the queues. */
/**
 * @template {Record<string, any>} T
 * @param {T[]} results
 * @param {{ pendingText?: Record<string, any>[], pendingAnnotations?: Record<string, any>[] }} [queues]
 * @returns {T[]}
 */
export function withoutQueuedPiiRedactions(results, { pendingText = [], pendingAnnotations = [] } = {}) {
  const text = new Set(pendingText.map((item) => `${item.occurrence}|${item.text.toLowerCase()}`));
  const boxes = new Set(
    pendingAnnotations.map((item) => `${item.annotationId}|${item.startIndex}|${item.text.toLowerCase()}`),
  );
  return results.filter((result) => {
    const lower = result.matchedText.toLowerCase();
    if (result.sourceType === "annotation")
      return !boxes.has(`${result.annotationId}|${result.annotationStartIndex}|${lower}`);
    return !text.has(`${result.occurrence}|${lower}`);
  });
}
