// Removing text by pdf.js's items on a page whose glyph positions are
// unknown: the items under the boxes are aligned with the show operations
// by their text; a group whose items are all wholly covered loses its
// operations, and in any other covered group the blanked characters are
// projected onto the operations, which are rewritten showing spaces there.

import {
  rewriteTextShowingOperationUsingOriginalBytes,
  rewriteTextShowingOperationUsingOriginalBytesWithSpacingGaps,
} from "../edit/keep-bytes-rewrite";
import { isRewriteableTextShowingOperator } from "../edit/show-elements";
import { rewriteTextShowingOperation } from "../edit/show-rewrite";
import type { RedactionShowOperation } from "./content-analysis";
import type { PdfRect } from "./coverage";
import { buildMaskedShowOperationSource } from "./masked-show-operation";
import type { RedactionStreamPlan } from "./page-stream-plans";
import { alignTextShowOperationsToItems, type TextItemGroup } from "./text-item-alignment";
import {
  buildTextItemRedactionPlan,
  type TextItemRedactionPlan,
  UNREADABLE_TEXT_SENTENCE,
  unplacedShowOperationsUnderBoxes,
} from "./text-item-plan";
import type { PageTextItem } from "./text-item-quads";

const WHITESPACE = /^\s$/u;
const NON_WHITESPACE = /\S/u;

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The new text of each show operation of the group: the items'
 * non-whitespace characters, in order, taken from their plans, dealt out to
 * the non-whitespace characters of the operations. Undefined when the
 * counts do not match.
 */
function projectGroup(
  group: TextItemGroup,
  showOperations: readonly RedactionShowOperation[],
  textItems: readonly PageTextItem[],
  itemPlans: readonly TextItemRedactionPlan[],
): string[] | undefined {
  const dealt: string[] = [];
  for (const itemIndex of group.itemIndexes) {
    const original = Array.from(textItems[itemIndex].text);
    const replacement = Array.from(itemPlans[itemIndex].replacementText);
    if (replacement.length !== original.length) return undefined;
    original.forEach((character, index) => {
      if (!WHITESPACE.test(character)) dealt.push(WHITESPACE.test(replacement[index]) ? " " : replacement[index]);
    });
  }
  let next = 0;
  const projected = group.showIndexes.map((showIndex) =>
    Array.from(showOperations[showIndex].text)
      .map((character) => (WHITESPACE.test(character) ? character : (dealt[next++] ?? "")))
      .join(""),
  );
  return next === dealt.length &&
    projected.every(
      (text, index) => Array.from(text).length === Array.from(showOperations[group.showIndexes[index]].text).length,
    )
    ? projected
    : undefined;
}

/** The rewritten source of one operation showing `projected`, or the sentence when no rewrite is safe. */
function rewriteShow(
  streamPlans: readonly RedactionStreamPlan[],
  show: RedactionShowOperation,
  projected: string,
): string | { failure: string } {
  const plan = streamPlans[show.streamPlanIndex];
  const operation = plan.operations[show.operationIndex];
  const codec = show.fontCodec;
  const spacing = { charSpacing: show.charSpacing, wordSpacing: show.wordSpacing, fontSize: show.fontSize };
  const kept =
    (codec &&
      rewriteTextShowingOperationUsingOriginalBytesWithSpacingGaps(
        plan.decodedSource,
        operation,
        show.text,
        projected,
        codec,
        spacing,
      )) ??
    rewriteTextShowingOperationUsingOriginalBytes(plan.decodedSource, operation, show.text, projected, codec);
  if (kept !== undefined) return kept;
  try {
    return rewriteTextShowingOperation(plan.decodedSource, operation, projected, codec);
  } catch (error) {
    return {
      failure:
        `the text under a partial redaction box uses a font that could not be rewritten safely (${messageOf(error)}).` +
        " Cover the whole word or line, or flatten the page first.",
    };
  }
}

/**
 * Takes a show operation out: with known glyphs, as a TJ of gaps as wide as
 * its glyphs (so text after it on the line stays in place); otherwise
 * removed, a single quote leaving T* and a double quote its spacing
 * operands with Tw, Tc and T*, so the lines after it keep their places.
 */
function removeShow(streamPlans: readonly RedactionStreamPlan[], show: RedactionShowOperation): void {
  const plan = streamPlans[show.streamPlanIndex];
  const operation = plan.operations[show.operationIndex];
  const masked =
    show.glyphs &&
    buildMaskedShowOperationSource(
      plan.decodedSource,
      operation,
      show.glyphs,
      new Set(show.glyphs.map((_, index) => index)),
    );
  if (masked) {
    plan.operationReplacements.set(show.operationIndex, masked);
  } else if (operation.operator === "'") {
    plan.operationReplacements.set(show.operationIndex, "T*");
  } else if (operation.operator === '"' && operation.operands.length >= 2) {
    const raw = (index: number): string =>
      plan.decodedSource.slice(operation.operands[index].start, operation.operands[index].end);
    plan.operationReplacements.set(show.operationIndex, `${raw(0)} Tw ${raw(1)} Tc T*`);
  } else {
    plan.operationIndexesToRemove.add(show.operationIndex);
  }
}

function planPartialGroup(
  group: TextItemGroup,
  itemNumber: number,
  streamPlans: readonly RedactionStreamPlan[],
  showOperations: readonly RedactionShowOperation[],
  textItems: readonly PageTextItem[],
  itemPlans: readonly TextItemRedactionPlan[],
): string | undefined {
  for (const showIndex of group.showIndexes) {
    const show = showOperations[showIndex];
    if (!isRewriteableTextShowingOperator(streamPlans[show.streamPlanIndex].operations[show.operationIndex])) {
      return `grouped show operation is not rewriteable for partial rectangle redaction near item ${itemNumber}.`;
    }
  }
  const projected = projectGroup(group, showOperations, textItems, itemPlans);
  if (!projected) return `could not map the redacted characters of item ${itemNumber} onto its text operations.`;
  for (const [position, showIndex] of group.showIndexes.entries()) {
    const show = showOperations[showIndex];
    if (projected[position] === show.text) continue;
    const source = rewriteShow(streamPlans, show, projected[position]);
    if (typeof source !== "string") return source.failure;
    streamPlans[show.streamPlanIndex].operationReplacements.set(show.operationIndex, source);
  }
  return undefined;
}

/**
 * Plans the removal of the text items under the boxes from the show
 * operations that draw them, recording edits in the stream plans. Every
 * show operation without glyphs whose extent meets a box must fall in an
 * aligned group, or the page is refused as unreadable. Answers the first
 * failure sentence, or undefined.
 */
export function planAlignedTextItemRedaction(
  streamPlans: readonly RedactionStreamPlan[],
  showOperations: readonly RedactionShowOperation[],
  textItems: readonly PageTextItem[],
  targetRects: readonly PdfRect[],
): string | undefined {
  const itemPlans = textItems.map((item) => buildTextItemRedactionPlan(item, targetRects));
  const required = new Set(
    itemPlans.flatMap((plan, index) => (plan.fullyCovered || plan.partiallyCovered ? [index] : [])),
  );
  const requiredShows = new Set(unplacedShowOperationsUnderBoxes(showOperations, targetRects));
  if (required.size === 0 && requiredShows.size === 0) return undefined;
  const groups = alignTextShowOperationsToItems(showOperations, textItems, required, requiredShows);
  if (typeof groups === "string") return groups;
  const groupOfItem = new Map<number, TextItemGroup>();
  const grouped = new Set<number>();
  for (const group of groups) {
    group.itemIndexes.forEach((index) => groupOfItem.set(index, group));
    group.showIndexes.forEach((index) => grouped.add(index));
  }
  if ([...requiredShows].some((index) => !grouped.has(index))) return UNREADABLE_TEXT_SENTENCE;
  const handled = new Set<TextItemGroup>();
  for (const itemIndex of required) {
    const group = groupOfItem.get(itemIndex);
    if (!group) {
      if (!NON_WHITESPACE.test(textItems[itemIndex].text)) continue;
      return `missing text-show operator mapping for redacted item ${itemIndex + 1}.`;
    }
    if (handled.has(group)) continue;
    handled.add(group);
    const wholly = group.itemIndexes.every(
      (index) => itemPlans[index].fullyCovered || !NON_WHITESPACE.test(textItems[index].text),
    );
    if (wholly) {
      group.showIndexes.forEach((showIndex) => removeShow(streamPlans, showOperations[showIndex]));
      continue;
    }
    const failure = planPartialGroup(group, itemIndex + 1, streamPlans, showOperations, textItems, itemPlans);
    if (failure) return failure;
  }
  return undefined;
}
