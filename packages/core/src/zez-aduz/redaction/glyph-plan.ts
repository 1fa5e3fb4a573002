// The glyph path of text removal: every glyph a box covers is cut out of
// its show operation, which is replaced by its masked source.

import type { RedactionShowOperation } from "./content-analysis";
import { glyphsMayMeetBoxes, quoteShownText } from "./content-analysis";
import { isGlyphRedacted, type PdfRect } from "./coverage";
import { buildMaskedShowOperationSource } from "./masked-show-operation";
import type { RedactionStreamPlan } from "./page-stream-plans";

/**
 * Marks, in each show operation with glyphs, those that count as covered;
 * when one of them is not whitespace, records the operation's masked
 * source (every marked glyph dropped, whitespace included) in its stream
 * plan. Answers the failure sentence for an operation that cannot be
 * masked, or undefined.
 */
export function planGlyphGeometryRedaction(
  streamPlans: readonly RedactionStreamPlan[],
  showOperations: readonly RedactionShowOperation[],
  targetRects: readonly PdfRect[],
): string | undefined {
  for (const show of showOperations) {
    if (!glyphsMayMeetBoxes(show, targetRects)) continue;
    const { glyphs } = show;
    if (!glyphs) continue;
    const marked = new Set<number>();
    let removesText = false;
    glyphs.forEach((glyph, index) => {
      if (!isGlyphRedacted(glyph.quad, targetRects)) return;
      marked.add(index);
      if (!glyph.whitespace) removesText = true;
    });
    if (!removesText) continue;
    const plan = streamPlans[show.streamPlanIndex];
    const masked = buildMaskedShowOperationSource(
      plan.decodedSource,
      plan.operations[show.operationIndex],
      glyphs,
      marked,
    );
    if (masked === undefined) return `text operation ${quoteShownText(show.text)} could not be rewritten safely.`;
    plan.operationReplacements.set(show.operationIndex, masked);
  }
  return undefined;
}
