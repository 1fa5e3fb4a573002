// Spreading one replacement over the groups an occurrence spans: by line
// runs, then within a run by width, so each group takes the part of the
// new text that best fills the width its old text took.

import type { MeasurementProfile } from "../text/page-alignment";
import { measureReplacementWidth, type MeasureContextProvider } from "./measure";
import { repartitionTextByLengths } from "./repartition";

/** One planned change inside an aligned group, offsets in the group's text. */
export interface TextMutation {
  groupIndex: number;
  start: number;
  end: number;
  replacement: string;
  /** Replacement width minus replaced width, page units; 0 for a deletion, whose width stays as a gap. */
  widthDelta: number;
  /** For the second and later spans of a run: the width change of the run's earlier spans. */
  positionShift?: number;
  /**
   * A deletion of a whole occurrence (empty replacement): the deleted glyphs
   * are blanked and their width stays as a gap. A span that only receives
   * an empty part of a longer replacement is removed with its width instead.
   */
  keepsWidth?: boolean;
}

/** One group's part of an occurrence that spans several groups. */
export interface ReplacementSpan {
  groupIndex: number;
  localStart: number;
  localEnd: number;
  /** The replaced width, page units. */
  weight: number;
  originalLength: number;
  fontSize: number;
  fontFamily?: string;
  fontName?: string;
  originalText: string;
  measurementProfile: MeasurementProfile;
  /** The group shares a line with the group before it in the page alignment. */
  sameLineAsPrevious: boolean;
}

interface SplitPart {
  text: string;
  width: number;
}

const INTRA_WORD_PENALTY = 1000;
// The best-fit split measures every part of every span (quadratic in the
// replacement's length); longer replacements are dealt by length instead.
const MAX_BEST_FIT_LENGTH = 256;
// The cumulative split measures each candidate prefix; past this length the
// replacement is dealt by length.
const MAX_CUMULATIVE_SPLIT_LENGTH = 4096;
const WHITESPACE_MISMATCH_PENALTY = 1000;
const SIZE_TOLERANCE = 0.01;
const STATE_TOLERANCE = 0.000001;
const WHITESPACE = /\s/u;
const HAS_WHITESPACE = /\s/u;

function isWhitespace(character: string | undefined): boolean {
  return character !== undefined && WHITESPACE.test(character);
}

/** A cut at `position` between two non-whitespace characters, in a replacement that has whitespace. */
function cutPenalty(replacement: string, position: number, penalised: boolean): number {
  if (!penalised || position <= 0 || position >= replacement.length) return 0;
  return !isWhitespace(replacement[position - 1]) && !isWhitespace(replacement[position]) ? INTRA_WORD_PENALTY : 0;
}

function measureSpan(
  text: string,
  span: ReplacementSpan,
  getContext: MeasureContextProvider,
  profile = span.measurementProfile,
  average = span.weight / Math.max(1, span.originalLength),
): number {
  return measureReplacementWidth(text, span.fontSize, span.fontFamily, average, profile, getContext);
}

function sameMeasurementState(left: MeasurementProfile, right: MeasurementProfile): boolean {
  return (
    Math.abs(left.horizontalScale - right.horizontalScale) <= STATE_TOLERANCE &&
    Math.abs(left.charSpacing - right.charSpacing) <= STATE_TOLERANCE &&
    Math.abs(left.wordSpacing - right.wordSpacing) <= STATE_TOLERANCE
  );
}

/** Boundaries chosen left to right so each prefix is as wide as the spans before it; spans of one font only. */
function cumulativeWidthSplit(
  replacement: string,
  spans: readonly ReplacementSpan[],
  getContext: MeasureContextProvider,
): SplitPart[] | undefined {
  const [first] = spans;
  const family = first.fontFamily?.trim() ?? "";
  const uniform = spans.every(
    (span) =>
      span.fontName === first.fontName &&
      (span.fontFamily?.trim() ?? "") === family &&
      Math.abs(span.fontSize - first.fontSize) <= SIZE_TOLERANCE &&
      sameMeasurementState(span.measurementProfile, first.measurementProfile),
  );
  if (!uniform || replacement.length > MAX_CUMULATIVE_SPLIT_LENGTH) return undefined;
  const totalWeight = spans.reduce((total, span) => total + span.weight, 0);
  const totalLength = spans.reduce((total, span) => total + span.originalLength, 0);
  const average = totalLength > 0 ? totalWeight / totalLength : 0;
  const uncalibrated = { ...first.measurementProfile, calibration: 1 };
  const joinedWidth = measureReplacementWidth(
    spans.map((span) => span.originalText).join(""),
    first.fontSize,
    first.fontFamily,
    average,
    uncalibrated,
    getContext,
  );
  const shared = { ...uncalibrated, calibration: joinedWidth > 0 ? totalWeight / joinedWidth : 1 };
  const width = (text: string): number => measureSpan(text, first, getContext, shared, average);
  const penalised = HAS_WHITESPACE.test(replacement);
  const boundaries: number[] = [];
  let previous = 0;
  let target = 0;
  for (let index = 0; index < spans.length - 1; index += 1) {
    target += spans[index].weight;
    const last = Math.max(previous, replacement.length - (spans.length - index - 2));
    let best = previous;
    let bestCost = Number.POSITIVE_INFINITY;
    for (let position = previous; position <= Math.min(last, replacement.length); position += 1) {
      const cost =
        Math.abs(width(replacement.slice(0, position)) - target) + cutPenalty(replacement, position, penalised);
      if (cost < bestCost) {
        bestCost = cost;
        best = position;
      }
    }
    boundaries.push(best);
    previous = best;
  }
  const cuts = [0, ...boundaries, replacement.length];
  return spans.map((_, index) => {
    const text = replacement.slice(cuts[index], cuts[index + 1]);
    return { text, width: width(text) };
  });
}

function edgeWhitespaceDiffers(part: string, original: string): boolean {
  return (
    isWhitespace(part[0]) !== isWhitespace(original[0]) ||
    isWhitespace(part[part.length - 1]) !== isWhitespace(original[original.length - 1])
  );
}

/** The split minimising the width misfit over all spans, by dynamic programming over cut positions. */
function bestFitSplit(
  replacement: string,
  spans: readonly ReplacementSpan[],
  getContext: MeasureContextProvider,
): SplitPart[] | undefined {
  const length = replacement.length;
  if (length > MAX_BEST_FIT_LENGTH) return undefined;
  const penalised = HAS_WHITESPACE.test(replacement);
  // cost[i][p]: the least cost of giving replacement[0, p) to spans 0..i-1; from[i][p] the start of span i-1's part.
  const cost: number[][] = [Array.from({ length: length + 1 }, (_, position) => (position === 0 ? 0 : Infinity))];
  const from: number[][] = [[]];
  spans.forEach((span, index) => {
    const row = new Array<number>(length + 1).fill(Infinity);
    const origins = new Array<number>(length + 1).fill(-1);
    for (let end = 0; end <= length; end += 1) {
      for (let start = 0; start <= end; start += 1) {
        const before = cost[index][start];
        if (!Number.isFinite(before)) continue;
        const part = replacement.slice(start, end);
        let value = before + Math.abs(measureSpan(part, span, getContext) - span.weight);
        if (edgeWhitespaceDiffers(part, span.originalText)) value += WHITESPACE_MISMATCH_PENALTY;
        if (index > 0) value += cutPenalty(replacement, start, penalised);
        if (value < row[end]) {
          row[end] = value;
          origins[end] = start;
        }
      }
    }
    cost.push(row);
    from.push(origins);
  });
  if (!Number.isFinite(cost[spans.length][length])) return undefined;
  const parts: SplitPart[] = [];
  let end = length;
  for (let index = spans.length; index > 0; index -= 1) {
    const start = from[index][end];
    const text = replacement.slice(start, end);
    parts.unshift({ text, width: measureSpan(text, spans[index - 1], getContext) });
    end = start;
  }
  return parts;
}

function splitRun(
  replacement: string,
  run: readonly ReplacementSpan[],
  getContext: MeasureContextProvider,
): SplitPart[] {
  if (run.length === 1) return [{ text: replacement, width: measureSpan(replacement, run[0], getContext) }];
  const split = cumulativeWidthSplit(replacement, run, getContext) ?? bestFitSplit(replacement, run, getContext);
  if (split) return split;
  return repartitionTextByLengths(
    run.map((span) => Math.max(1, span.originalLength)),
    replacement,
  ).map((text) => ({ text, width: 0 }));
}

/**
 * The mutations of one occurrence spread over several groups. The spans
 * form runs, a new run at each span not on the line of the group before
 * it; several runs share the replacement by their lengths. Within a run
 * each span takes a part of it (the cumulative-width split for spans of
 * one font, else the best-fit split) with its width change, and later
 * spans the position shift of the run's earlier changes. An empty
 * replacement deletes every span with no width change: the deleted glyphs
 * leave their width as a gap, so nothing else moves.
 */
export function partitionReplacementAcrossGroups(
  replacement: string,
  spans: readonly ReplacementSpan[],
  getContext: MeasureContextProvider,
): TextMutation[] {
  if (replacement === "") {
    return spans.map((span) => ({
      groupIndex: span.groupIndex,
      start: span.localStart,
      end: span.localEnd,
      replacement: "",
      widthDelta: 0,
      keepsWidth: true,
    }));
  }
  const runs: ReplacementSpan[][] = [];
  spans.forEach((span, index) => {
    if (index === 0 || !span.sameLineAsPrevious) runs.push([span]);
    else runs[runs.length - 1].push(span);
  });
  const runParts =
    runs.length === 1
      ? [replacement]
      : repartitionTextByLengths(
          runs.map((run) => run.reduce((total, span) => total + Math.max(1, span.originalLength), 0)),
          replacement,
        );
  const mutations: TextMutation[] = [];
  runs.forEach((run, runIndex) => {
    const parts = splitRun(runParts[runIndex], run, getContext);
    let shift = 0;
    run.forEach((span, index) => {
      const widthDelta = parts[index].width - span.weight;
      mutations.push({
        groupIndex: span.groupIndex,
        start: span.localStart,
        end: span.localEnd,
        replacement: parts[index].text,
        widthDelta,
        ...(index > 0 ? { positionShift: shift } : {}),
      });
      shift += widthDelta;
    });
  });
  return mutations;
}
