// The rectangle redaction's driver: load, refuse XFA, plan every page, and
// only when nothing is refused remove annotations, clone and rewrite forms
// (innermost first), rewrite page streams, verify each page, paint the
// boxes, prune, save and read the saved file back to prove the removal.

import { PdfEngineError } from "../contracts/engine-error";
import { createPdfNextEngineResult, type PdfNextEngineResult, RECT_REDACT_ENGINE } from "../contracts/engine-result";
import { refuseWithFirstReason } from "../contracts/reasons";
import {
  hasXfaPacket,
  loadPdfDocument,
  resolveInheritedResources,
  savePdfNextDocument,
} from "../document/pdf-document";
import type { PdfJsDocumentOpener } from "../document/pdfjs-opener";
import { pruneUnreachablePdfObjects } from "../document/prune";
import { removeUnusedPropertyNames, removeUnusedXObjectNames } from "../document/xobject-names";
import { rewriteContentStream } from "../edit/content-stream-splice";
import { PDFDict, PDFName, type PDFDocument, type PDFRef } from "../streams/pdf-library";
import { planMarkedContentAroundChanges, sharedPropertiesReason } from "../edit/marked-content-plan";
import { removeIntersectingAnnotations } from "./annotation-removal";
import { addAppearancesOf, appearancesOfPlannedAnnotations, pageNamesOfAppearances } from "./appearance-residue";
import { applyImageRedactionPlan } from "./image-rewrite";
import type { RedactionStreamPlan } from "./page-stream-plans";
import { cutLinksToRemovedObjects, detachRemovedObjects } from "./removed-objects";
import { annotationTexts, collectRemovedWords } from "./removed-words";
import {
  cloneFormXObjectForRedaction,
  replacePageContentStream,
  type ReplacedName,
  wrapPageContentsWithOverlay,
} from "./stream-rewrite";
import { stripStructureTextOfPages } from "./structure-tree";
import { buildRectRedactionSupportPlan, type RectRedaction, type RedactionPagePlan } from "./support-plan";
import { verifyNoAnnotationUnderBoxes, verifyRedactedOutputWithPdfJs, verifyRewrittenPage } from "./verification";

export const NO_PAGES_MESSAGE = "The input is not a readable PDF document (no pages found).";
export const XFA_REDACTION_MESSAGE = "XFA/hybrid forms are not supported by zez-aduz rectangle redaction yet.";
export const REDACTION_NOT_READY_MESSAGE = "zez-aduz rectangle redaction is not ready for this PDF.";
const VERIFICATION_FAILED = "zez-aduz redaction verification failed: ";
const MAX_NAME_PASSES = 4;
// The engine runs in a worker of its own: loading and saving need not yield
// every hundred objects, each yield a timer a browser delays by 4 ms once
// timers nest (300,000 bookmarks spent most of their time waiting so).
const WHOLE_DOCUMENT = Number.POSITIVE_INFINITY;

/** What one call changed, for the pruning and the structure clean-up. */
interface ChangeLog {
  changed: boolean;
  removedAnnotationRefs: Set<PDFRef>;
  replacedNames: ReplacedName[];
}

/** The source a plan's removals (empty text) and replacements give. */
function plannedSource(plan: RedactionStreamPlan): string {
  const edits = new Map<number, string>();
  for (const index of plan.operationIndexesToRemove) edits.set(index, "");
  for (const [index, text] of plan.operationReplacements) if (!edits.has(index)) edits.set(index, text);
  return rewriteContentStream(plan.decodedSource, plan.operations, edits);
}

function hasEdits(plan: RedactionStreamPlan): boolean {
  return plan.operationIndexesToRemove.size > 0 || plan.operationReplacements.size > 0;
}

// q operations the page's own streams leave open, so the overlay can close them all.
function unclosedSaves(plans: readonly RedactionStreamPlan[]): number {
  let depth = 0;
  for (const plan of plans) {
    if (plan.entry.parentDoInvocation) continue;
    for (const operation of plan.operations) {
      if (operation.operator === "q") depth += 1;
      else if (operation.operator === "Q" && depth > 0) depth -= 1;
    }
  }
  return depth;
}

function redactPage(pdfDoc: PDFDocument, pagePlan: RedactionPagePlan, log: ChangeLog): void {
  const page = pdfDoc.getPages()[pagePlan.pageNumber - 1];
  const removal = removeIntersectingAnnotations(pdfDoc, page.node, pagePlan.annotationIndexesToRemove);
  for (const ref of removal.removedRefs) log.removedAnnotationRefs.add(ref);
  if (removal.removedCount > 0) log.changed = true;
  const plans = pagePlan.streamPlans;
  const openSaves = unclosedSaves(plans);
  for (const imagePlan of pagePlan.imageMutationPlans) {
    applyImageRedactionPlan(pdfDoc, plans, imagePlan, log.replacedNames);
    log.changed = true;
  }
  // Forms come after the streams that draw them: from the last, inner forms
  // are cloned first and their parents then carry the new Do.
  for (let index = plans.length - 1; index >= 0; index -= 1) {
    const plan = plans[index];
    if (!plan.entry.parentDoInvocation || !hasEdits(plan)) continue;
    const nextSource = plannedSource(plan);
    if (nextSource === plan.decodedSource) continue;
    cloneFormXObjectForRedaction(pdfDoc, plans, plan, nextSource, log.replacedNames);
    log.changed = true;
  }
  for (const plan of plans) {
    if (plan.entry.parentDoInvocation || !hasEdits(plan)) continue;
    const nextSource = plannedSource(plan);
    if (nextSource === plan.decodedSource) continue;
    replacePageContentStream(pdfDoc, page.node, plan, nextSource);
    log.changed = true;
  }
  const failure = verifyRewrittenPage(page, pagePlan);
  if (failure !== undefined) {
    throw new PdfEngineError(`Page ${pagePlan.pageNumber}: ${VERIFICATION_FAILED}${failure}`, {
      pageNumber: pagePlan.pageNumber,
    });
  }
  if (pagePlan.targetRects.length > 0) {
    wrapPageContentsWithOverlay(pdfDoc, page.node, pagePlan.targetRects, openSaves);
    log.changed = true;
  }
}

// A redacted page's own XObject dictionary may list, under a name its
// content never draws, an object a clone replaced elsewhere (the nested
// form that holds the removed text): those names are judged like the
// replaced ones, so nothing reachable from the page still holds it.
function unusedPageNamesOfReplaced(
  pdfDoc: PDFDocument,
  pageNumbers: readonly number[],
  replacedNames: readonly ReplacedName[],
): ReplacedName[] {
  const targets = new Set(
    replacedNames
      .map(({ xObjectDict, name }) => xObjectDict.get(PDFName.of(name)))
      .filter((target) => target !== undefined),
  );
  const pages = pdfDoc.getPages();
  const found: ReplacedName[] = [];
  for (const pageNumber of pageNumbers) {
    const resources = resolveInheritedResources(pdfDoc, pages[pageNumber - 1].node);
    const xObjectDict = resources?.lookup(PDFName.of("XObject"));
    if (!(xObjectDict instanceof PDFDict)) continue;
    for (const [key, value] of xObjectDict.entries()) {
      if (targets.has(value)) found.push({ xObjectDict, name: key.decodeText() });
    }
  }
  return found;
}

// The replaced names of each XObject dictionary are judged together: one
// walk over what draws through the dictionary, not one per name.
function pruneWithReplacedNames(pdfDoc: PDFDocument, replacedNames: readonly ReplacedName[]): void {
  const namesByDictionary = new Map<PDFDict, Set<string>>();
  for (const { xObjectDict, name } of replacedNames) {
    const names = namesByDictionary.get(xObjectDict) ?? new Set<string>();
    names.add(name);
    namesByDictionary.set(xObjectDict, names);
  }
  pruneUnreachablePdfObjects(pdfDoc);
  for (let pass = 0; pass < MAX_NAME_PASSES; pass += 1) {
    let removed = 0;
    for (const [xObjectDict, names] of namesByDictionary) {
      removed += removeUnusedXObjectNames(pdfDoc, xObjectDict, names).length;
    }
    // No name went: nothing changed since the last walk, which would find nothing new.
    if (removed === 0) break;
    if (pruneUnreachablePdfObjects(pdfDoc) === 0) break;
  }
}

/**
 * Redacts the rectangles in the PDF bytes (the input is not changed).
 * Fails with a `PdfEngineError`: the plan's first reason before anything is
 * changed, or a verification failure; nothing is answered then. A call that
 * changes nothing answers a copy of the input; one that changes the document
 * answers the words it removed (`removedWords`) beside the bytes.
 */
export async function redactPdfRectanglesStructurallyWithPdfJs(
  inputBytes: Uint8Array,
  redactions: readonly RectRedaction[],
  opener: PdfJsDocumentOpener,
): Promise<PdfNextEngineResult> {
  const pdfDoc = await loadPdfDocument(new Uint8Array(inputBytes), { objectsPerTick: WHOLE_DOCUMENT });
  if (pdfDoc.getPageCount() === 0) throw new PdfEngineError(NO_PAGES_MESSAGE);
  if (hasXfaPacket(pdfDoc)) throw new PdfEngineError(XFA_REDACTION_MESSAGE);
  const plan = await buildRectRedactionSupportPlan(pdfDoc, inputBytes, redactions, opener);
  refuseWithFirstReason(plan, REDACTION_NOT_READY_MESSAGE);
  const pages = pdfDoc.getPages();
  const markedContexts = plan.pagePlans.map((pagePlan) => {
    const marked = planMarkedContentAroundChanges(pdfDoc, pages[pagePlan.pageNumber - 1].node, pagePlan.streamPlans);
    if (marked.refused) {
      throw new PdfEngineError(sharedPropertiesReason(pagePlan.pageNumber, "redacted", marked.refused), {
        pageNumber: pagePlan.pageNumber,
      });
    }
    return marked;
  });
  const firstNewObjectNumber = pdfDoc.context.largestObjectNumber + 1;
  const log: ChangeLog = { changed: false, removedAnnotationRefs: new Set(), replacedNames: [] };
  stripStructureTextOfPages(
    pdfDoc,
    plan.pagePlans.map((pagePlan, index) => {
      const page = pages[pagePlan.pageNumber - 1];
      return { pageNode: page.node, pageRef: page.ref, contexts: markedContexts[index].contexts };
    }),
  );
  const removedAppearances = appearancesOfPlannedAnnotations(pdfDoc, plan.pagePlans);
  plan.pagePlans.forEach((pagePlan) => redactPage(pdfDoc, pagePlan, log));
  const removedTexts: string[] = [];
  for (const ref of log.removedAnnotationRefs) {
    const annotation = pdfDoc.context.lookup(ref);
    addAppearancesOf(annotation, removedAppearances);
    removedTexts.push(...annotationTexts(annotation));
  }
  // A shared property list that only the redacted BDCs named goes: its
  // /ActualText would still print the removed words.
  for (const { properties, names } of markedContexts.flatMap((marked) => marked.replacedProperties)) {
    removeUnusedPropertyNames(pdfDoc, properties, names);
  }
  if (!log.changed) return createPdfNextEngineResult(new Uint8Array(inputBytes), RECT_REDACT_ENGINE, plan.warnings);
  const annotationFailure = verifyNoAnnotationUnderBoxes(pdfDoc, plan.pagePlans);
  if (annotationFailure !== undefined) throw new PdfEngineError(`${VERIFICATION_FAILED}${annotationFailure}`);
  detachRemovedObjects(pdfDoc, {
    redactedPageNumbers: plan.pagePlans.map((pagePlan) => pagePlan.pageNumber),
    replacedNames: log.replacedNames,
    firstNewObjectNumber,
  });
  const redactedPageNumbers = plan.pagePlans.map((pagePlan) => pagePlan.pageNumber);
  pruneWithReplacedNames(pdfDoc, [
    ...log.replacedNames,
    ...unusedPageNamesOfReplaced(pdfDoc, redactedPageNumbers, log.replacedNames),
    ...pageNamesOfAppearances(pdfDoc, redactedPageNumbers, removedAppearances),
  ]);
  if (cutLinksToRemovedObjects(pdfDoc, log.removedAnnotationRefs) > 0) pruneUnreachablePdfObjects(pdfDoc);
  const bytes = await savePdfNextDocument(pdfDoc, {
    useObjectStreams: false,
    updateFieldAppearances: true,
    objectsPerTick: WHOLE_DOCUMENT,
  });
  const failure = await verifyRedactedOutputWithPdfJs(bytes, plan.pagePlans, opener);
  if (failure !== undefined) throw new PdfEngineError(`${VERIFICATION_FAILED}${failure}`);
  const result = createPdfNextEngineResult(bytes, RECT_REDACT_ENGINE, plan.warnings);
  result.removedWords = await collectRemovedWords(inputBytes, bytes, redactedPageNumbers, opener, removedTexts);
  return result;
}
