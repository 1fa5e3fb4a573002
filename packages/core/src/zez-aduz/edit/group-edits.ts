// Mutations of an aligned group's text turned into edits of its show
// operations: the group's text is its operations' texts joined, in logical
// order for right-to-left text, which the operations hold in visual order.

import { PdfEngineError } from "../contracts/engine-error";
import { isPredominantlyRightToLeft, reverseRightToLeftOrder } from "../fonts/font-text-codec";
import { visualToLogicalOrder } from "../text/logical-order";
import type { AlignedTextGroup } from "../text/page-alignment";
import { type NormalizedText, normalizeWithSourceOffsets } from "../text/renderer-normalization";
import type { ShowOperationRecord } from "../text/page-text-operations";
import type { TextMutation } from "./replacement-partition";
import type { ShowOperationEdit } from "./show-rewrite";

/** One show operation of a group with the edits it takes. */
export interface ShowOperationEdits {
  showOperation: ShowOperationRecord;
  edits: ShowOperationEdit[];
}

const DIGIT_RUN = /\p{Nd}+(?:[.,:/]\p{Nd}+)*/gu;

/**
 * For each code point of the logical text, the index of the visual code
 * point it comes from: the order reversed, digit runs kept in their order
 * (the mapping `reverseRightToLeftOrder` makes).
 */
function logicalToVisualCodePoints(visual: readonly string[]): number[] {
  const reversed = visual.map((_, index) => visual.length - 1 - index);
  const reversedText = [...visual].reverse();
  const joined = reversedText.join("");
  const codePointAt: number[] = [];
  reversedText.forEach((character, index) => {
    for (let unit = 0; unit < character.length; unit += 1) codePointAt.push(index);
  });
  for (const match of joined.matchAll(DIGIT_RUN)) {
    const first = codePointAt[match.index ?? 0];
    const last = codePointAt[(match.index ?? 0) + match[0].length - 1];
    const run = reversed.slice(first, last + 1).reverse();
    reversed.splice(first, run.length, ...run);
  }
  return reversed;
}

interface VisualRange {
  start: number;
  end: number;
}

/** The visual code-unit ranges that logical code units [start, end) come from, merged and in order. */
function visualRangesOf(visualText: string, start: number, end: number): VisualRange[] {
  const visual = Array.from(visualText);
  const visualOffsets: number[] = [];
  let offset = 0;
  for (const character of visual) {
    visualOffsets.push(offset);
    offset += character.length;
  }
  const mapping = logicalToVisualCodePoints(visual);
  const picked: number[] = [];
  let logicalOffset = 0;
  mapping.forEach((visualIndex) => {
    const length = visual[visualIndex].length;
    if (logicalOffset >= start && logicalOffset + length <= end) picked.push(visualIndex);
    logicalOffset += length;
  });
  picked.sort((left, right) => left - right);
  const ranges: VisualRange[] = [];
  for (const index of picked) {
    const from = visualOffsets[index];
    const to = from + visual[index].length;
    const last = ranges[ranges.length - 1];
    if (last && last.end === from) last.end = to;
    else ranges.push({ start: from, end: to });
  }
  return ranges;
}

function isLogicalOrderGroup(group: AlignedTextGroup, visualText: string): boolean {
  return (
    group.showOperations.every((show) => show.fontCodec?.rtlLogicalOrder === true) &&
    isPredominantlyRightToLeft(visualText)
  );
}

/**
 * A mutation in offsets of the group's text (the renderer's form of the
 * show text) as an edit of the show text itself. A character the renderer
 * expands (a ligature) that the mutation covers only in part is replaced
 * whole, its uncovered letters written around the replacement; a
 * width-keeping deletion cannot cut one.
 */
function toSourceEdit(normalized: NormalizedText, mutation: TextMutation): ShowOperationEdit {
  const { sourceStart, sourceEnd, text } = normalized;
  if (mutation.start === mutation.end) {
    const at = mutation.start < text.length ? sourceStart[mutation.start] : (sourceEnd[text.length - 1] ?? 0);
    const cuts =
      mutation.start > 0 &&
      mutation.start < text.length &&
      sourceStart[mutation.start] === sourceStart[mutation.start - 1];
    if (cuts) throw new PdfEngineError("an insertion would cut a ligature of the original text.");
    return { start: at, end: at, replacement: mutation.replacement, keepWidth: mutation.keepsWidth === true };
  }
  const start = sourceStart[mutation.start];
  const end = sourceEnd[mutation.end - 1];
  let first = mutation.start;
  while (first > 0 && sourceStart[first - 1] === start) first -= 1;
  let last = mutation.end;
  while (last < text.length && sourceEnd[last] === end) last += 1;
  if ((first < mutation.start || last > mutation.end) && mutation.keepsWidth && mutation.replacement === "") {
    throw new PdfEngineError(
      `zez-aduz text rewrite cannot remove "${text.slice(mutation.start, mutation.end)}" alone: it` +
        " shares one ligature with the text beside it.",
    );
  }
  const replacement = text.slice(first, mutation.start) + mutation.replacement + text.slice(mutation.end, last);
  return { start, end, replacement, keepWidth: mutation.keepsWidth === true };
}

/** Group-level edits in visual offsets of the joined operation texts. */
function visualEdits(
  group: AlignedTextGroup,
  mutations: readonly TextMutation[],
  visualText: string,
): ShowOperationEdit[] {
  if (group.unverifiedText) {
    const whole = mutations.every(
      (mutation) => mutation.keepsWidth === true && mutation.start === 0 && mutation.end === group.text.length,
    );
    if (!whole) throw new PdfEngineError("text that could not be verified can only be deleted as a whole.");
    return [{ start: 0, end: visualText.length, replacement: "", keepWidth: true }];
  }
  if (!isLogicalOrderGroup(group, visualText)) {
    const normalized = normalizeWithSourceOffsets(visualText);
    if (normalized.text !== group.text)
      throw new PdfEngineError("its show operations no longer spell the aligned text.");
    if (visualText === group.text) {
      return mutations.map((mutation) => ({
        start: mutation.start,
        end: mutation.end,
        replacement: mutation.replacement,
        keepWidth: mutation.keepsWidth === true,
      }));
    }
    return mutations.map((mutation) => toSourceEdit(normalized, mutation));
  }
  if (visualToLogicalOrder(visualText) !== group.text) {
    throw new PdfEngineError("its right-to-left show text holds forms the renderer expands.");
  }
  return mutations.flatMap((mutation) => {
    const ranges = visualRangesOf(visualText, mutation.start, mutation.end);
    if (mutation.keepsWidth) return ranges.map((range) => ({ ...range, replacement: "", keepWidth: true }));
    if (mutation.replacement === "") return ranges.map((range) => ({ ...range, replacement: "" }));
    if (ranges.length !== 1) throw new PdfEngineError("the replaced right-to-left text is not drawn in one piece.");
    return [{ ...ranges[0], replacement: reverseRightToLeftOrder(mutation.replacement) }];
  });
}

/**
 * The edits each show operation of a group takes for the group's
 * mutations: width-keeping deletions stay so in every operation they touch; a replacement goes to the first operation its
 * range touches, and the rest of that range is removed from the others.
 * Throws a sentence fragment when the group cannot take the mutations.
 */
export function distributeGroupMutations(
  group: AlignedTextGroup,
  mutations: readonly TextMutation[],
): ShowOperationEdits[] {
  const visualText = group.showOperations.map((show) => show.text).join("");
  const edits = visualEdits(group, mutations, visualText).sort((left, right) => left.start - right.start);
  const result: ShowOperationEdits[] = [];
  let offset = 0;
  const placed = new Set<ShowOperationEdit>();
  for (const showOperation of group.showOperations) {
    const from = offset;
    const to = offset + showOperation.text.length;
    offset = to;
    const local: ShowOperationEdit[] = [];
    for (const edit of edits) {
      const start = Math.max(edit.start, from);
      const end = Math.min(edit.end, to);
      if (start > end || (start === end && (edit.start !== edit.end || placed.has(edit)))) continue;
      const first = !placed.has(edit);
      placed.add(edit);
      local.push({
        start: start - from,
        end: end - from,
        replacement: first ? edit.replacement : "",
        ...(edit.keepWidth ? { keepWidth: true } : {}),
      });
    }
    if (local.length > 0) result.push({ showOperation, edits: local });
  }
  return result;
}
