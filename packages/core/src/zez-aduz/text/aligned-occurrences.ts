// Occurrences of the requested texts in the aligned pages, numbered
// document-wide in page order and expressed as spans of aligned groups.

import { groupLocalOffset, type PageAlignment } from "./page-alignment";
import { countTextOccurrences, findTextOccurrences, type TextRewriteMatch } from "./page-text";

export interface OccurrenceSpan {
  groupIndex: number;
  /** Offsets within the group's text, end exclusive. */
  localStart: number;
  localEnd: number;
}

export interface AlignedOccurrence {
  /** Index of the match in the request. */
  queryIndex: number;
  /** Document-wide number of this occurrence of the match, from 1. */
  occurrence: number;
  pageNumber: number;
  /** Offsets in the page text. */
  start: number;
  end: number;
  spans: OccurrenceSpan[];
}

/** An occurrence that was counted but cannot be rewritten: it touches text that could not be verified. */
export interface UnlocatedOccurrence {
  queryIndex: number;
  occurrence: number;
  pageNumber: number;
}

export interface AlignedOccurrences {
  occurrences: AlignedOccurrence[];
  unlocated: UnlocatedOccurrence[];
}

// Groups lie in page-text order, so the first group an occurrence touches
// is found by bisection and only the groups it covers are visited. Spans
// are in group-text offsets: whitespace that maps to no code (between
// groups, or inferred inside one) is in no span.
function spansOf(alignment: PageAlignment, start: number, end: number): OccurrenceSpan[] {
  const { groups } = alignment;
  let low = 0;
  let high = groups.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (groups[middle].end <= start) low = middle + 1;
    else high = middle;
  }
  const spans: OccurrenceSpan[] = [];
  for (let groupIndex = low; groupIndex < groups.length && groups[groupIndex].start < end; groupIndex += 1) {
    const group = groups[groupIndex];
    const localStart = groupLocalOffset(group, Math.max(start, group.start));
    const localEnd = groupLocalOffset(group, Math.min(end, group.end));
    if (localStart < localEnd) spans.push({ groupIndex, localStart, localEnd });
  }
  return spans;
}

// Text accepted without a match (a glyph the codec could not decode) may be
// deleted as one whole group, never changed or cut.
function isRewriteableOverUnverified(
  alignment: PageAlignment,
  spans: readonly OccurrenceSpan[],
  match: TextRewriteMatch,
): boolean {
  const touchesUnverified = spans.some((span) => alignment.groups[span.groupIndex].unverifiedText);
  if (!touchesUnverified) return true;
  if (match.replacement !== "" || spans.length !== 1) return false;
  const group = alignment.groups[spans[0].groupIndex];
  return spans[0].localStart === 0 && spans[0].localEnd === group.text.length;
}

/**
 * Finds each match in the aligned page texts, pages in ascending order and
 * matches in request order, numbering every occurrence found per match
 * across the document; a match that names an occurrence keeps only that
 * one. A counted occurrence that touches an unverified group (other than
 * deleting exactly that whole group) is listed as unlocated, so the caller
 * refuses it instead of leaving the text in place. With `requested`, a page
 * is searched only for the matches requested on it, numbered on from the
 * renderer's count of the pages before it.
 */
export function collectAlignedOccurrences(
  pageAlignments: readonly PageAlignment[],
  matches: readonly TextRewriteMatch[],
  requested?: RequestedOccurrencesByPage,
): AlignedOccurrences {
  const counters = matches.map(() => 0);
  const result: AlignedOccurrences = { occurrences: [], unlocated: [] };
  const pages = [...pageAlignments].sort((left, right) => left.pageNumber - right.pageNumber);
  for (const alignment of pages) {
    matches.forEach((match, queryIndex) => {
      if (requested) {
        // Numbering starts from the renderer's count of the earlier pages, aligned or not.
        if (!requested.isRequested(alignment.pageNumber, queryIndex)) return;
        counters[queryIndex] = requested.countBefore(alignment.pageNumber, queryIndex);
      }
      for (const found of findTextOccurrences(alignment.pageText, match)) {
        counters[queryIndex] += 1;
        const occurrence = counters[queryIndex];
        if (match.occurrence !== undefined && match.occurrence !== occurrence) continue;
        const spans = spansOf(alignment, found.start, found.end);
        const { pageNumber } = alignment;
        if (!isRewriteableOverUnverified(alignment, spans, match)) {
          result.unlocated.push({ queryIndex, occurrence, pageNumber });
          continue;
        }
        result.occurrences.push({ queryIndex, occurrence, pageNumber, start: found.start, end: found.end, spans });
      }
    });
  }
  return result;
}

function notLocatedSentence(match: TextRewriteMatch, occurrence: number): string {
  return (
    `Match "${match.text}" occurrence ${occurrence} could not be located in text zez-aduz can rewrite;` +
    " nothing was changed."
  );
}

/**
 * The refusals for occurrences the rewrite cannot reach, in request order,
 * each with the index of its match: a named occurrence that was not found,
 * and every counted occurrence that touches unverified text.
 */
export function explainUnlocatedOccurrencesByMatch(
  matches: readonly TextRewriteMatch[],
  collected: AlignedOccurrences,
): Array<{ queryIndex: number; reason: string }> {
  const reasons: Array<{ queryIndex: number; reason: string }> = [];
  matches.forEach((match, queryIndex) => {
    const unlocated = collected.unlocated.filter((entry) => entry.queryIndex === queryIndex);
    for (const entry of unlocated) reasons.push({ queryIndex, reason: notLocatedSentence(match, entry.occurrence) });
    if (match.occurrence === undefined || unlocated.length > 0) return;
    if (!collected.occurrences.some((entry) => entry.queryIndex === queryIndex)) {
      reasons.push({ queryIndex, reason: notLocatedSentence(match, match.occurrence) });
    }
  });
  return reasons;
}

/** The sentences of `explainUnlocatedOccurrencesByMatch`, in request order. */
export function explainUnlocatedOccurrences(
  matches: readonly TextRewriteMatch[],
  collected: AlignedOccurrences,
): string[] {
  return explainUnlocatedOccurrencesByMatch(matches, collected).map((entry) => entry.reason);
}

/**
 * Which occurrences the request asks for on each page, read from the
 * renderer's text of every page (the text the user searched and picked
 * occurrences in): for every page and match, how many occurrences lie on
 * earlier pages, and whether the page holds one the request names (any
 * occurrence, for a match without a number).
 */
export interface RequestedOccurrencesByPage {
  /** Occurrences of each match on the pages before this one. */
  countBefore(pageNumber: number, queryIndex: number): number;
  /** Whether the request asks for an occurrence of the match on the page. */
  isRequested(pageNumber: number, queryIndex: number): boolean;
  /** The matches the request asks for on the page, in request order. */
  requestedOn(pageNumber: number): TextRewriteMatch[];
}

export function locateRequestedOccurrences(
  pageTexts: readonly string[],
  matches: readonly TextRewriteMatch[],
): RequestedOccurrencesByPage {
  const before: number[][] = [];
  const requested: boolean[][] = [];
  const counters = matches.map(() => 0);
  for (const text of pageTexts) {
    before.push([...counters]);
    requested.push(
      matches.map((match, queryIndex) => {
        const count = countTextOccurrences(text, match);
        const first = counters[queryIndex] + 1;
        counters[queryIndex] += count;
        if (count === 0) return false;
        return match.occurrence === undefined || (match.occurrence >= first && match.occurrence < first + count);
      }),
    );
  }
  return {
    countBefore: (pageNumber, queryIndex) => before[pageNumber - 1]?.[queryIndex] ?? counters[queryIndex],
    isRequested: (pageNumber, queryIndex) => requested[pageNumber - 1]?.[queryIndex] === true,
    requestedOn: (pageNumber) => matches.filter((_, queryIndex) => requested[pageNumber - 1]?.[queryIndex] === true),
  };
}
