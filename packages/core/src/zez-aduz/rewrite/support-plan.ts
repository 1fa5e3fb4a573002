// The rewrite's complete plan, built before anything changes: every page
// walked and aligned, every occurrence located and checked, every show
// operation rewritten into its stream plan's replacements. A plan with any
// reason refuses the whole call.

import type { PdfEngineErrorLocation } from "../contracts/engine-error";
import { locatedReasonFromEngineError } from "../contracts/reasons";
import type { PdfJsDocumentOpener } from "../document/pdfjs-opener";
import type { PDFDict, PDFDocument } from "../streams/pdf-library";
import {
  type AlignedOccurrence,
  collectAlignedOccurrences,
  explainUnlocatedOccurrencesByMatch,
  locateRequestedOccurrences,
  type RequestedOccurrencesByPage,
} from "../text/aligned-occurrences";
import { type AlignedTextGroup, alignPageText, type PageAlignment } from "../text/page-alignment";
import { buildPageTextFromSourceItems, type SourceTextItem, type TextRewriteMatch } from "../text/page-text";
import { collectPageTextOperations, createTextCollectionCache, type StreamPlan } from "../text/page-text-operations";
import { collectSourceTextItems, sourceItemsOfPage } from "../text/source-text-items";
import { planMarkedContentAroundChanges, sharedPropertiesReason } from "../edit/marked-content-plan";
import type { ReplacementFallback } from "../edit/in-place-plan";
import type { MeasureContextProvider } from "../edit/measure";
import type { LineOverrun } from "../edit/page-rewrite";
import {
  calibrateGroup,
  checkOccurrenceShape,
  type PageMutations,
  planOccurrenceMutations,
  rewritePageMutations,
} from "./occurrence-rewrite";

export interface RewritePagePlan {
  pageNumber: number;
  streamPlans: StreamPlan[];
}

export interface RewriteSupportPlan {
  supported: boolean;
  reasons: string[];
  warnings: string[];
  pagePlans: RewritePagePlan[];
  /** Form use key to the number of Do operations that draw it in the whole document. */
  formUseCounts: Map<string, number>;
  /** Shared property lists a changed BDC no longer names; dropped once nothing marks with them. */
  replacedProperties: Array<{ properties: PDFDict; names: string[] }>;
  /** Where each reason comes from, index for index: its page, and the object and offset when known. */
  reasonLocations: PdfEngineErrorLocation[];
  /** The layout-keeping replacements that were removed only, for another face to draw. */
  replacementFallbacks: ReplacementFallback[];
  /**
   * The indexes of the matches each reason comes from, index for index
   * with `reasons`; empty when a reason cannot be laid to given matches.
   */
  reasonMatches: number[][];
  /** The renderer's text items the plan read, for a plan of the same bytes built again. */
  sourceItems: SourceTextItem[];
  /** Lines that replacements written in place made run past their block's right end. */
  lineOverruns: LineOverrun[];
}

function addReason(
  plan: RewriteSupportPlan,
  reason: string,
  location: PdfEngineErrorLocation,
  matchIndexes: readonly number[] = [],
): void {
  plan.reasons.push(reason);
  plan.reasonLocations.push(location);
  plan.reasonMatches.push([...matchIndexes]);
}

// The matches the request asks for on a page, by index.
function requestedIndexes(
  matches: readonly TextRewriteMatch[],
  requested: RequestedOccurrencesByPage,
  pageNumber: number,
): number[] {
  return matches.flatMap((_, index) => (requested.isRequested(pageNumber, index) ? [index] : []));
}

interface PlanState {
  plan: RewriteSupportPlan;
  alignments: PageAlignment[];
  /** Some page could not be read to its end, so it may draw forms that were not counted. */
  countsIncomplete: boolean;
}

// Every page walked (each counts its form uses); a page is aligned only
// when the request asks for an occurrence on it (judged on the renderer's
// text of every page, the text the user picked occurrences in). Any other
// page is carried over unchanged, whatever it holds: a page that cannot be
// read or aligned refuses the call only when a requested occurrence lies
// on it, so one unusual page never blocks an edit made elsewhere.
function walkAndAlignPages(
  pdfDoc: PDFDocument,
  items: readonly SourceTextItem[],
  matches: readonly TextRewriteMatch[],
  requested: RequestedOccurrencesByPage,
): PlanState {
  const plan: RewriteSupportPlan = {
    supported: false,
    reasons: [],
    warnings: [],
    pagePlans: [],
    formUseCounts: new Map(),
    replacedProperties: [],
    reasonLocations: [],
    replacementFallbacks: [],
    reasonMatches: [],
    sourceItems: [...items],
    lineOverruns: [],
  };
  const alignments: PageAlignment[] = [];
  let countsIncomplete = false;
  const cache = createTextCollectionCache();
  pdfDoc.getPages().forEach((page, index) => {
    const pageNumber = index + 1;
    const pageMatches = requested.requestedOn(pageNumber);
    const walk = collectPageTextOperations({ node: page.node, doc: pdfDoc }, pageNumber, { cache });
    for (const [key, count] of walk.formUseCounts) {
      plan.formUseCounts.set(key, (plan.formUseCounts.get(key) ?? 0) + count);
    }
    if (walk.reason !== undefined) {
      countsIncomplete = true;
      if (pageMatches.length > 0) {
        addReason(
          plan,
          `Page ${pageNumber} is unsupported: ${walk.reason}`,
          walk.reasonLocation ?? { pageNumber },
          requestedIndexes(matches, requested, pageNumber),
        );
      }
      return;
    }
    plan.pagePlans.push({ pageNumber, streamPlans: walk.streamPlans });
    if (pageMatches.length === 0) return;
    plan.warnings.push(...walk.warnings);
    const outcome = alignPageText(pageNumber, items, walk, pageMatches);
    if (outcome.reason !== undefined)
      addReason(plan, outcome.reason, { pageNumber }, requestedIndexes(matches, requested, pageNumber));
    if (outcome.warning !== undefined) plan.warnings.push(outcome.warning);
    if (outcome.alignment) alignments.push(outcome.alignment);
  });
  return { plan, alignments, countsIncomplete };
}

/** The renderer's page text of every page of the document, in order. */
function rendererPageTexts(items: readonly SourceTextItem[], pageCount: number): string[] {
  return Array.from({ length: pageCount }, (_, index) =>
    buildPageTextFromSourceItems(sourceItemsOfPage(items, index + 1)),
  );
}

// Only the groups an occurrence spans are measured: measuring is the
// costly part of a profile, and no other group's calibration is read.
function calibrateOccurrenceGroups(
  alignments: readonly PageAlignment[],
  occurrences: readonly AlignedOccurrence[],
  getContext: MeasureContextProvider,
): void {
  const byPage = new Map(alignments.map((alignment) => [alignment.pageNumber, alignment]));
  const calibrated = new Set<AlignedTextGroup>();
  for (const occurrence of occurrences) {
    const alignment = byPage.get(occurrence.pageNumber);
    for (const span of occurrence.spans) {
      const group = alignment?.groups[span.groupIndex];
      if (!group || calibrated.has(group)) continue;
      calibrated.add(group);
      group.measurementProfile.calibration = calibrateGroup(group, getContext);
    }
  }
}

// A page read only in part may draw any form, so every form that changes
// counts one use more than was seen and gets a private copy: a form edited
// in place would change on that page too.
function countUnseenFormUses(plan: RewriteSupportPlan): void {
  for (const pagePlan of plan.pagePlans) {
    for (const { entry, operationReplacements } of pagePlan.streamPlans) {
      if (entry.formUseKey === undefined || operationReplacements.size === 0) continue;
      plan.formUseCounts.set(entry.formUseKey, (plan.formUseCounts.get(entry.formUseKey) ?? 0) + 1);
    }
  }
}

/**
 * The `RewriteSupportPlan` of a loaded document for the matches. Reads the
 * document's text through `opener` (pdf.js failures reach the caller),
 * measures with `getContext`. Nothing outside the plan's stream plans
 * changes, except that encoding replacement text may extend a font's
 * /ToUnicode, /W and /CIDSet (each call loads its own document).
 */
export async function buildRewriteSupportPlan(
  pdfDoc: PDFDocument,
  pdfBytes: Uint8Array,
  matches: readonly TextRewriteMatch[],
  opener: PdfJsDocumentOpener,
  getContext: MeasureContextProvider,
  knownItems?: readonly SourceTextItem[],
): Promise<RewriteSupportPlan> {
  const items = knownItems ?? (await collectSourceTextItems(pdfBytes, opener));
  const requested = locateRequestedOccurrences(rendererPageTexts(items, pdfDoc.getPageCount()), matches);
  const { plan, alignments, countsIncomplete } = walkAndAlignPages(pdfDoc, items, matches, requested);
  const collected = collectAlignedOccurrences(alignments, matches, requested);
  calibrateOccurrenceGroups(alignments, collected.occurrences, getContext);
  for (const { queryIndex, reason } of explainUnlocatedOccurrencesByMatch(matches, collected))
    addReason(plan, reason, {}, [queryIndex]);
  const byPage = new Map<number, PageMutations>();
  const alignmentsByPage = new Map(alignments.map((alignment) => [alignment.pageNumber, alignment]));
  for (const occurrence of collected.occurrences) {
    const alignment = alignmentsByPage.get(occurrence.pageNumber) as PageAlignment;
    const match = matches[occurrence.queryIndex];
    const shapeReason = checkOccurrenceShape(alignment, occurrence, match);
    if (shapeReason !== undefined) {
      addReason(plan, shapeReason, { pageNumber: occurrence.pageNumber }, [occurrence.queryIndex]);
      continue;
    }
    const page = byPage.get(occurrence.pageNumber) ?? {
      alignment,
      mutations: [],
      carryOverDeltas: new Map(),
      fallbacks: [],
    };
    byPage.set(occurrence.pageNumber, page);
    const reason = planOccurrenceMutations(page, occurrence, match, getContext);
    if (reason !== undefined) addReason(plan, reason, { pageNumber: occurrence.pageNumber }, [occurrence.queryIndex]);
  }
  if (plan.reasons.length > 0) return plan;
  for (const page of byPage.values()) {
    const pageNumber = page.alignment.pageNumber;
    const onPage = [
      ...new Set(
        collected.occurrences.filter((entry) => entry.pageNumber === pageNumber).map((entry) => entry.queryIndex),
      ),
    ];
    try {
      const outcome = rewritePageMutations(page);
      plan.warnings.push(...outcome.warnings);
      plan.lineOverruns.push(...outcome.lineOverruns);
      if (outcome.reason !== undefined) {
        addReason(plan, outcome.reason, { pageNumber }, onPage);
        continue;
      }
    } catch (error) {
      const located = locatedReasonFromEngineError(error, { pageNumber });
      addReason(plan, located.reason, located.location, onPage);
      continue;
    }
    const pageNode = pdfDoc.getPage(pageNumber - 1).node;
    const marked = planMarkedContentAroundChanges(pdfDoc, pageNode, page.alignment.streamPlans);
    if (marked.refused)
      addReason(plan, sharedPropertiesReason(pageNumber, "changed", marked.refused), { pageNumber }, onPage);
    plan.replacedProperties.push(...marked.replacedProperties);
  }
  if (countsIncomplete) countUnseenFormUses(plan);
  plan.replacementFallbacks = [...byPage.values()].flatMap((page) => page.fallbacks);
  plan.supported = plan.reasons.length === 0;
  return plan;
}
