// Running a scan: waiting for the text layers, then the chosen categories
// over the document text model, deduped, numbered and without what is
// already queued.

import { elementMaps } from "../elements/element-maps.js";
import { allPageBoxes } from "../render/page-lookup.js";
import { getPagesLoading } from "../state/loaded-state.js";
import { DETERMINISTIC_PII_CATEGORIES } from "./categories.js";
import { documentTextModel } from "./document-text.js";
import {
  assignPiiDocumentOccurrences,
  buildPiiScanTextModel,
  dedupePiiResults,
  findPiiMatchesForCategory,
  withoutQueuedPiiRedactions,
} from "./scan-model.js";
import { piiState } from "./state.js";

const POLL_MS = 200;
export const STILL_LOADING = "(still loading)";

function pagesNotReady() {
  return allPageBoxes()
    .filter((box) => box.querySelector('.textLayer[data-ready="true"]') === null)
    .map((box) => box.dataset.originalPage ?? box.dataset.pageNum);
}

/**
 * Waits until every page box has a ready text layer and no pages are being
 * added, at most `timeoutMs`. Answers the pages still not ready, or
 * ["(still loading)"] when only the adding of pages went on.
 */
export async function waitForAllTextLayers(timeoutMs = 20000) {
  const started = Date.now();
  let waiting = pagesNotReady();
  while ((waiting.length > 0 || getPagesLoading()) && Date.now() - started < timeoutMs) {
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
    waiting = pagesNotReady();
  }
  if (waiting.length === 0 && getPagesLoading()) return [STILL_LOADING];
  return waiting;
}

/** The scan's model and document text of the open document. */
export async function scanModels(pdf) {
  const documentText = await documentTextModel(pdf);
  const models = buildPiiScanTextModel(documentText, {
    annotationsOf: (pageNum) => elementMaps.annotations.get(pageNum) ?? [],
  });
  return { documentText, models };
}

/**
 * The results of `categoryIds` (in the order given) and then `custom` (a
 * category or null), deduped, numbered and without queued ones:
 * {results, overlapped}, where `overlapped` counts the document-text
 * matches left out because an earlier overlapping occurrence of the same
 * text hides them from any occurrence number.
 */
/**
 * @param {{ documentText: any, models: any[] }} scan
 * @param {string[]} categoryIds
 * @param {{ label: string, regex: RegExp } | null} [custom]
 * @param {string} [customId]
 */
export function collectPiiResults({ documentText, models }, categoryIds, custom = null, customId = "custom") {
  const found = [];
  for (const id of categoryIds) {
    if (DETERMINISTIC_PII_CATEGORIES[id]) found.push(...findPiiMatchesForCategory(models, id));
  }
  if (custom) found.push(...findPiiMatchesForCategory(models, customId, custom));
  const numbered = assignPiiDocumentOccurrences(dedupePiiResults(found), documentText);
  const locatable = numbered.filter((result) => result.sourceType !== "pdf-text" || result.occurrence >= 1);
  const results = withoutQueuedPiiRedactions(locatable, {
    pendingText: piiState.pendingPiiRedactions,
    pendingAnnotations: piiState.pendingPiiAnnotationRedactions,
  });
  return { results, overlapped: numbered.length - locatable.length };
}
