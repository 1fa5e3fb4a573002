// The text rewrite's driver: load, refuse XFA, plan everything, and only
// when the plan has no reason give shared forms private copies, rewrite
// the planned streams, prune and save.

import { createPdfNextEngineResult, type PdfNextEngineResult, TEXT_REWRITE_ENGINE } from "../contracts/engine-result";
import { PdfEngineError } from "../contracts/engine-error";
import { refuseWithFirstReason } from "../contracts/reasons";
import { hasXfaPacket, loadPdfDocument, savePdfNextDocument } from "../document/pdf-document";
import type { PdfJsDocumentOpener } from "../document/pdfjs-opener";
import { pruneUnreachablePdfObjects } from "../document/prune";
import { removeUnusedPropertyNames } from "../document/xobject-names";
import { rewriteContentStream } from "../edit/content-stream-splice";
import type { PDFDocument } from "../streams/pdf-library";
import type { TextRewriteMatch } from "../text/page-text";
import type { ReplacementFallback } from "../contracts/replacement-fallback";
import type { MeasureContextProvider } from "../edit/measure";
import { createCallMeasureContext } from "./call-measure-context";
import { ensureUniqueFormUseForRewrite, replacePageContentStream } from "./stream-replacement";
import { buildRewriteSupportPlan, type RewritePagePlan, type RewriteSupportPlan } from "./support-plan";

export const XFA_REFUSAL_MESSAGE = "XFA/hybrid forms are not supported by zez-aduz text rewrite yet.";
export const NOT_READY_MESSAGE = "zez-aduz text rewrite is not ready for this PDF.";

/** What the driver is given of its environment. */
export interface TextRewriteEnvironment {
  openPdfJsDocument: PdfJsDocumentOpener;
  getMeasureContext: MeasureContextProvider;
}

// Stream plans from the last to the first: a form is planned after the
// stream that draws it, so inner forms are copied before their parents,
// and a parent that received a new Do is checked after its child.
function giveSharedFormsPrivateCopies(
  pdfDoc: PDFDocument,
  pagePlan: RewritePagePlan,
  formUseCounts: ReadonlyMap<string, number>,
): void {
  const plans = pagePlan.streamPlans;
  for (let index = plans.length - 1; index >= 0; index -= 1) {
    const { entry, operationReplacements } = plans[index];
    if (operationReplacements.size === 0 || entry.formUseKey === undefined) continue;
    if ((formUseCounts.get(entry.formUseKey) ?? 0) > 1) ensureUniqueFormUseForRewrite(pdfDoc, plans, index);
  }
}

// Rewrites every planned stream; answers how many were replaced.
function rewritePlannedStreams(pdfDoc: PDFDocument, pagePlan: RewritePagePlan): number {
  let replaced = 0;
  for (const plan of pagePlan.streamPlans) {
    if (plan.operationReplacements.size === 0) continue;
    const nextSource = rewriteContentStream(plan.decodedSource, plan.operations, plan.operationReplacements);
    if (nextSource === plan.decodedSource) continue;
    replacePageContentStream(pdfDoc, plan, nextSource);
    replaced += 1;
  }
  return replaced;
}

// The same page stream drawn by two pages would change on both: each use
// is planned on its own page, so a shared stream with changes is refused.
function refuseSharedPageStreams(plan: RewriteSupportPlan): void {
  const pagesOfStream = new Map<unknown, number>();
  for (const pagePlan of plan.pagePlans) {
    for (const streamPlan of pagePlan.streamPlans) {
      if (streamPlan.entry.parentDoInvocation) continue;
      pagesOfStream.set(streamPlan.entry.stream, (pagesOfStream.get(streamPlan.entry.stream) ?? 0) + 1);
    }
  }
  for (const pagePlan of plan.pagePlans) {
    const shared = pagePlan.streamPlans.find(
      (streamPlan) =>
        !streamPlan.entry.parentDoInvocation &&
        streamPlan.operationReplacements.size > 0 &&
        (pagesOfStream.get(streamPlan.entry.stream) ?? 0) > 1,
    );
    if (shared) {
      throw new PdfEngineError(
        `Page ${pagePlan.pageNumber} is unsupported: its content stream` +
          ` ${shared.entry.streamIndex + 1} is drawn by other pages too.`,
        { pageNumber: pagePlan.pageNumber },
      );
    }
  }
}

// The layout-keeping replacements a refused plan can leave as they were,
// by their index in `active`, each with the page and reason of its first
// refusal: only when every reason comes from such matches alone (a removal
// that cannot be done still refuses the call). Undefined when the plan is
// supported or cannot be saved so.
function keptMatchesOf(
  plan: RewriteSupportPlan,
  active: readonly number[],
  matches: readonly TextRewriteMatch[],
): Map<number, { pageNumber?: number; reason: string }> | undefined {
  if (plan.supported || plan.reasons.length === 0) return undefined;
  const dropped = new Map<number, { pageNumber?: number; reason: string }>();
  for (const [at, reason] of plan.reasons.entries()) {
    const culprits = plan.reasonMatches[at] ?? [];
    if (culprits.length === 0 || culprits.some((local) => matches[active[local]]?.keepLayout !== true))
      return undefined;
    for (const local of culprits) {
      if (!dropped.has(local)) dropped.set(local, { pageNumber: plan.reasonLocations[at]?.pageNumber, reason });
    }
  }
  return dropped;
}

function keptFallback(
  match: TextRewriteMatch,
  matchIndex: number,
  pageNumber: number,
  reason: string,
): ReplacementFallback {
  return { matchIndex, occurrence: match.occurrence ?? 0, pageNumber, reason, fontSize: 0, kept: true };
}

function keptWarning(match: TextRewriteMatch, pageNumber: number | undefined, reason: string): string {
  const where = pageNumber === undefined ? "" : `Page ${pageNumber}: `;
  return `${where}"${match.text}" was left as it was: ${reason}`;
}

/**
 * Rewrites the matches in the PDF bytes. A layout-keeping replacement
 * (`keepLayout`) that cannot be rewritten at all is left as it was and
 * reported among `replacementFallbacks` with `kept`, so that one such word
 * never fails the call. Otherwise fails with a `PdfEngineError` whose
 * message is the first reason when anything requested cannot be rewritten
 * (nothing is written then); pdf.js, private-copy and save
 * failures end the call with their own messages. A request that changes
 * nothing answers a copy of the input bytes.
 */
export async function rewritePdfTextStructurallyWithEnvironment(
  inputBytes: Uint8Array,
  matches: readonly TextRewriteMatch[],
  environment: TextRewriteEnvironment,
): Promise<PdfNextEngineResult> {
  let pdfDoc = await loadPdfDocument(inputBytes);
  if (hasXfaPacket(pdfDoc)) throw new PdfEngineError(XFA_REFUSAL_MESSAGE);
  const getContext = createCallMeasureContext(environment.getMeasureContext);
  // Indexes into `matches` of the matches still planned, and those left as they were.
  let active = matches.map((_, index) => index);
  const kept: ReplacementFallback[] = [];
  let plan = await buildRewriteSupportPlan(pdfDoc, inputBytes, matches, environment.openPdfJsDocument, getContext);
  for (;;) {
    const dropped = keptMatchesOf(plan, active, matches);
    if (dropped === undefined) break;
    for (const [local, location] of dropped) {
      const index = active[local];
      kept.push(keptFallback(matches[index], index, location.pageNumber ?? 0, location.reason));
      plan.warnings.push(keptWarning(matches[index], location.pageNumber, location.reason));
    }
    const warnings = plan.warnings;
    active = active.filter((_, local) => !dropped.has(local));
    // Planning may have extended fonts of the loaded document: the next plan starts from the bytes again.
    pdfDoc = await loadPdfDocument(inputBytes);
    plan = await buildRewriteSupportPlan(
      pdfDoc,
      inputBytes,
      active.map((index) => matches[index]),
      environment.openPdfJsDocument,
      getContext,
      plan.sourceItems,
    );
    plan.warnings.unshift(...warnings.filter((warning) => !plan.warnings.includes(warning)));
  }
  refuseWithFirstReason(plan, NOT_READY_MESSAGE);
  refuseSharedPageStreams(plan);
  // The plan's match indexes count the matches still planned; the result's count the request.
  const fallbacks = [
    ...plan.replacementFallbacks.map((fallback) => ({ ...fallback, matchIndex: active[fallback.matchIndex] })),
    ...kept,
  ].sort((left, right) => left.matchIndex - right.matchIndex);
  let replaced = 0;
  for (const pagePlan of plan.pagePlans) {
    giveSharedFormsPrivateCopies(pdfDoc, pagePlan, plan.formUseCounts);
    replaced += rewritePlannedStreams(pdfDoc, pagePlan);
  }
  const withFallbacks = (result: PdfNextEngineResult): PdfNextEngineResult => {
    if (matches.some((match) => match.keepLayout)) result.replacementFallbacks = fallbacks;
    if (plan.lineOverruns.length > 0) result.lineOverruns = plan.lineOverruns;
    return result;
  };
  if (replaced === 0)
    return withFallbacks(createPdfNextEngineResult(new Uint8Array(inputBytes), TEXT_REWRITE_ENGINE, plan.warnings));
  // A shared property list that only the changed BDCs named goes: its
  // /ActualText would still print the words the rewrite replaced.
  for (const { properties, names } of plan.replacedProperties) removeUnusedPropertyNames(pdfDoc, properties, names);
  pruneUnreachablePdfObjects(pdfDoc);
  const bytes = await savePdfNextDocument(pdfDoc, { useObjectStreams: false, updateFieldAppearances: true });
  return withFallbacks(createPdfNextEngineResult(bytes, TEXT_REWRITE_ENGINE, plan.warnings));
}
