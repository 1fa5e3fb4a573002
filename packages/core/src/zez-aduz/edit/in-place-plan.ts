// Replacements that keep the page's look: the changed part of an occurrence
// is written in the show operation's own font, with the text state and
// fill colour in force there, and the text after it on the line keeps its
// place. When that font cannot show the new text, the occurrence is only
// removed (its width kept) and the caller is told which font and colour
// the text had, so that the face closest to it can draw the replacement.

import type { ReplacementFallback } from "../contracts/replacement-fallback";
import { isPredominantlyRightToLeft } from "../fonts/font-text-codec";
import type { OccurrenceSpan } from "../text/aligned-occurrences";
import type { AlignedTextGroup, PageAlignment } from "../text/page-alignment";
import { normalizeWithSourceOffsets } from "../text/renderer-normalization";
import type { ShowOperationRecord } from "../text/page-text-operations";
import type { TextMutation } from "./replacement-partition";

export type { ReplacementFallback };

/** The outcome of planning one in-place replacement. */
export type InPlacePlan =
  | { mutations: TextMutation[]; fallback?: undefined }
  | { mutations: TextMutation[]; fallback: Omit<ReplacementFallback, "matchIndex" | "occurrence" | "pageNumber"> };

const WHITESPACE = /\s/u;
const HORIZONTAL = 0.01;

/**
 * How many characters of `replacement` and of `original` (texts of codes)
 * agree from the start: equal characters pair up, and a blank of the
 * replacement pairs with a space the reader inferred where no code draws
 * one (`inferred` holds the offsets of `original` such spaces stand
 * before). Answers both lengths.
 */
function agreeingLead(
  original: string,
  replacement: string,
  inferred: ReadonlySet<number>,
): { original: number; replacement: number } {
  let at = 0;
  let of = 0;
  const taken = new Set<number>();
  while (of < replacement.length) {
    if (at < original.length && original[at] === replacement[of]) {
      at += 1;
      of += 1;
    } else if (WHITESPACE.test(replacement[of]) && inferred.has(at) && !taken.has(at)) {
      taken.add(at);
      of += 1;
    } else break;
  }
  return { original: at, replacement: of };
}

const reversed = (text: string): string => Array.from(text).reverse().join("");

/** One changed stretch of an occurrence: spans of the groups it covers and its new text. */
export interface NarrowedChange {
  spans: OccurrenceSpan[];
  replacement: string;
}

// Offsets [from, to) of the joined span texts back to the spans they lie in.
function spansOfRange(spans: readonly OccurrenceSpan[], texts: readonly string[], from: number, to: number) {
  const narrowed: OccurrenceSpan[] = [];
  let offset = 0;
  spans.forEach((span, index) => {
    const length = texts[index].length;
    const start = Math.max(from, offset);
    const end = Math.min(to, offset + length);
    const touches = end > start || (from === to && from >= offset && from <= offset + length && narrowed.length === 0);
    if (touches)
      narrowed.push({
        ...span,
        localStart: span.localStart + start - offset,
        localEnd: span.localStart + end - offset,
      });
    offset += length;
  });
  return narrowed;
}

/**
 * The occurrence cut down to the characters that change: what the
 * replacement shares with the occurrence's codes at its start and at its
 * end is dropped. When the changed stretch holds as many words on both
 * sides (the words of the codes parted by the spaces the reader infers),
 * each pair of words is its own change, so the gaps between the words stay
 * as drawn. Empty when nothing changes.
 */
export function narrowToChange(
  alignment: PageAlignment,
  spans: readonly OccurrenceSpan[],
  replacement: string,
): NarrowedChange[] {
  const texts = spans.map((span) => alignment.groups[span.groupIndex].text.slice(span.localStart, span.localEnd));
  const original = texts.join("");
  // Where the reader sees a space no code draws: inside a group, and between the spans' groups.
  const inferred = new Set<number>();
  let base = 0;
  spans.forEach((span, index) => {
    for (const space of alignment.groups[span.groupIndex].inferredWhitespace ?? []) {
      if (space.offset > span.localStart && space.offset <= span.localEnd)
        inferred.add(base + space.offset - span.localStart);
    }
    base += texts[index].length;
    if (index < spans.length - 1) inferred.add(base);
  });
  const lead = agreeingLead(original, replacement, inferred);
  const restOriginal = original.slice(lead.original);
  const restReplacement = replacement.slice(lead.replacement);
  const mirrored = new Set([...inferred].map((offset) => original.length - offset));
  const tailInferred = new Set([...mirrored].filter((offset) => offset <= restOriginal.length));
  const tail = agreeingLead(reversed(restOriginal), reversed(restReplacement), tailInferred);
  let from = lead.original;
  let to = original.length - tail.original;
  let middle = restReplacement.slice(0, restReplacement.length - tail.replacement);
  if (from === to && middle.trim() === "") return [];
  // Whole words change: a gap left inside a word would part it for a reader.
  const drawnSpaces = Array.from(original).flatMap((character, offset) =>
    WHITESPACE.test(character) ? [offset, offset + 1] : [],
  );
  const bounds = [0, ...inferred, ...drawnSpaces, original.length];
  const wordStart = Math.max(...bounds.filter((offset) => offset <= from));
  const wordEnd = Math.min(...bounds.filter((offset) => offset >= to));
  middle = original.slice(wordStart, from) + middle + original.slice(to, wordEnd);
  from = wordStart;
  to = wordEnd;
  const cuts = [...inferred].filter((offset) => offset > from && offset < to).sort((left, right) => left - right);
  const words = middle.trim() === middle ? middle.split(/\s+/u) : [];
  if (cuts.length > 0 && words.length === cuts.length + 1 && words.every((word) => word !== "")) {
    const edges = [from, ...cuts, to];
    return words.flatMap((word, index) => {
      const start = edges[index];
      const end = edges[index + 1];
      return original.slice(start, end) === word
        ? []
        : [{ spans: spansOfRange(spans, texts, start, end), replacement: word }];
    });
  }
  return [{ spans: spansOfRange(spans, texts, from, to), replacement: middle }];
}

/** The show operation of a group that draws the character at `offset` of the group's text. */
function showOperationAt(group: AlignedTextGroup, offset: number): ShowOperationRecord | undefined {
  const visual = group.showOperations.map((show) => show.text).join("");
  const normalized = normalizeWithSourceOffsets(visual);
  const source = normalized.sourceStart[Math.min(offset, normalized.text.length - 1)];
  if (source === undefined) return undefined;
  let end = 0;
  for (const show of group.showOperations) {
    end += show.text.length;
    if (source < end) return show;
  }
  return undefined;
}

function toByteColor(color: readonly number[] | undefined): [number, number, number] | undefined {
  if (!color || color.length !== 3) return undefined;
  return [0, 1, 2].map((index) => Math.round(color[index] * 255)) as [number, number, number];
}

/** Why `show`'s font cannot show `replacement` in place; undefined when it can. */
function inPlaceRefusal(group: AlignedTextGroup, show: ShowOperationRecord, replacement: string): string | undefined {
  const codec = show.fontCodec;
  if (group.unverifiedText) return "the text could not be verified";
  if (show.fontFacts?.description.subtype === "Type3") return "the font is a Type 3 font";
  if (!codec || !show.fontFacts) return "the font has no usable encoding";
  // A logical-order codec reorders right-to-left text only; left-to-right words are written as they stand.
  if (codec.rtlLogicalOrder && isPredominantlyRightToLeft(group.text + replacement))
    return "the font holds right-to-left text in logical order";
  if (!(show.fontSize > 0)) return "the font size in force is unknown";
  if (replacement === "") return undefined;
  const bytes = codec.encodeText(replacement);
  if (!bytes) return codec.explainEncodingFailure(replacement) ?? "the font cannot encode the replacement";
  const segments = codec.segmentBytes(bytes);
  if (segments.some((segment) => segment.advanceWidth === undefined || !Number.isFinite(segment.advanceWidth)))
    return "the font does not give the width of every new glyph";
  const shows = show.fontFacts.showsCodes(segments);
  if (shows === undefined) return "the embedded font program cannot be checked for the new glyphs";
  if (!shows) return "the embedded font program lacks a glyph of the replacement";
  return undefined;
}

/**
 * The mutations of one occurrence replaced in place. Only the changed
 * characters are rewritten; when they lie in one group whose font can
 * encode and draw them (with known widths), the replacement goes into that
 * group's show operation and the text after it keeps its place. Otherwise
 * the whole occurrence is deleted with its width kept and the fallback
 * says which font, size and fill colour its first show operation had.
 */
export function planInPlaceReplacement(
  alignment: PageAlignment,
  spans: readonly OccurrenceSpan[],
  replacement: string,
): InPlacePlan {
  const removal = spans.map((span) => ({
    groupIndex: span.groupIndex,
    start: span.localStart,
    end: span.localEnd,
    replacement: "",
    widthDelta: 0,
    keepsWidth: true,
  }));
  const changes = narrowToChange(alignment, spans, replacement);
  const mutations: TextMutation[] = [];
  let reason: string | undefined;
  let show: ShowOperationRecord | undefined;
  for (const change of changes) {
    const group = alignment.groups[change.spans[0].groupIndex];
    show = showOperationAt(group, change.spans[0].localStart);
    if (change.spans.length !== 1) reason = "the changed text spans several text groups";
    else if (!show) reason = "the changed text is drawn by no single show operation";
    else reason = inPlaceRefusal(group, show, change.replacement);
    if (reason !== undefined) break;
    const [span] = change.spans;
    mutations.push({
      groupIndex: span.groupIndex,
      start: span.localStart,
      end: span.localEnd,
      replacement: change.replacement,
      widthDelta: 0,
      keepsWidth: true,
    });
  }
  if (reason === undefined) return { mutations };
  const origin = show ?? alignment.groups[spans[0].groupIndex].showOperations[0];
  const fillColor = toByteColor(origin?.fillColor);
  const first = alignment.groups[spans[0].groupIndex];
  const horizontal = Math.abs(first.directionY) < HORIZONTAL && first.directionX > 0 && Number.isFinite(first.y);
  return {
    mutations: removal,
    fallback: {
      reason,
      ...(origin?.fontFacts ? { font: origin.fontFacts.description } : {}),
      ...(fillColor ? { fillColor } : {}),
      fontSize: origin?.fontSize ?? 0,
      ...(horizontal ? { baselineY: first.y } : {}),
    },
  };
}
