// The edited spans of the text layers as removals: each names its trimmed
// text and which occurrence of it in the whole document it is, counted in
// the same document text the text-rewrite engine counts in (every page of
// the open document, deleted ones included, with its synthetic spaces).

import { elementMaps } from "../elements/element-maps.js";
import { standsForOneSpanInPlace } from "../elements/span-replacement.js";
import { generateId } from "../elements/ids.js";
import { documentTextModel } from "../pii/document-text.js";
import { occurrenceStartingAt } from "../pii/document-text-model.js";
import { textLayerSpans } from "../pii/scan-model.js";
import { pageBoxByOriginal } from "../render/page-lookup.js";
import { isTextRedactionDebugOn } from "./diagnostics.js";
import { ExportRefusal } from "./engine-seams.js";

const CONTEXT_CHARS = 10;

// The text box that stands for `span` alone, still where it was put.
function replacingBox(span, pageNum) {
  const records = elementMaps.annotations.get(pageNum);
  if (!Array.isArray(records)) return null;
  return records.find((record) => standsForOneSpanInPlace(record, span.dataset.spanId)) ?? null;
}

async function readModel(pdf) {
  try {
    return await documentTextModel(pdf);
  } catch (error) {
    throw new ExportRefusal(`Edited text cannot be removed: ${error.message}`);
  }
}

function textLayerOf(pageNum, document) {
  return pageBoxByOriginal(pageNum, document)?.querySelector(".textLayer") ?? null;
}

// Whether a text layer of the document's pages has an edited span; every
// span gets its id on the way, as the full pass gives it.
function hasEditedSpan(pdf, document) {
  let edited = false;
  for (let pageNum = 1; pageNum <= pdf.numPages; pageNum += 1) {
    const layer = textLayerOf(pageNum, document);
    if (!layer) continue;
    for (const span of textLayerSpans(layer)) {
      if (!span.dataset.spanId) span.dataset.spanId = generateId();
      if (span.getAttribute("data-edited") === "true") edited = true;
    }
  }
  return edited;
}

/**
 * The `spanOccurrence` list of the edited spans, in page and layer order.
 * A span whose text box still stands where it was put (one span, one line,
 * not turned) names the box's words as its replacement, with `keepLayout`
 * and the box's `annotationId`: the engine then writes them in the
 * document's own font, and the box is drawn only where that font cannot.
 * Spans whose trimmed text is empty are not listed. Refuses with an
 * ExportRefusal when a page's text cannot be read, or when an earlier
 * overlapping occurrence of the same text swallows a span's own, since no
 * occurrence number could then name it.
 */
export async function processEditedSpans(pdf, { document = globalThis.document } = {}) {
  // Locating a span needs every page's text; with no span edited it is not read.
  if (!hasEditedSpan(pdf, document) && !isTextRedactionDebugOn()) return [];
  const model = await readModel(pdf);
  const list = [];
  for (let pageNum = 1; pageNum <= pdf.numPages; pageNum += 1) {
    const layer = textLayerOf(pageNum, document);
    if (!layer) continue;
    const items = new Map((model.pages.get(pageNum) ?? []).map((item) => [item.divIdx, item]));
    textLayerSpans(layer).forEach((span, divIdx) => {
      if (!span.dataset.spanId) span.dataset.spanId = generateId();
      if (span.getAttribute("data-edited") !== "true") return;
      const item = items.get(divIdx);
      const text = item?.text.trim() ?? "";
      if (!text) return;
      const start = item.start + (item.text.length - item.text.trimStart().length);
      const { occurrence, total } = occurrenceStartingAt(model, text, start);
      if (occurrence === 0) {
        throw new ExportRefusal(
          `Edited text on page ${pageNum} overlaps an earlier occurrence of the same words, so it cannot be removed on its own; nothing was exported.`,
        );
      }
      const box = replacingBox(span, pageNum);
      list.push({
        spanId: span.dataset.spanId,
        text,
        pageNum,
        occurrence,
        totalOccurrences: total,
        replacement: box ? box.text.trim() : "",
        ...(box ? { keepLayout: true, annotationId: box.id } : {}),
        start,
      });
    });
  }
  if (isTextRedactionDebugOn()) {
    console.log("[TEXT-REDACTION-DEBUG] processEditedSpans", {
      fullText: model.text,
      items: list.map((item) => ({
        ...item,
        context: model.text.slice(
          Math.max(0, item.start - CONTEXT_CHARS),
          item.start + item.text.length + CONTEXT_CHARS,
        ),
      })),
    });
  }
  return list.map(({ start, ...item }) => item);
}
