// Occurrences of the requested texts in the aligned pages, numbered
// document-wide in page order and expressed as spans of aligned groups.

import { groupLocalOffset, type PageAlignment } from "./page-alignment";
import { findTextOccurrences, type TextRewriteMatch } from "./page-text";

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
function isRewriteableOverUnverified(alignment: PageAlignment, spans: readonly OccurrenceSpan[],
  match: TextRewriteMatch): boolean {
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
 * refuses it instead of leaving the text in place.
 */
export function collectAlignedOccurrences(pageAlignments: readonly PageAlignment[],
  matches: readonly TextRewriteMatch[]): AlignedOccurrences {
  const counters = matches.map(() => 0);
  const result: AlignedOccurrences = { occurrences: [], unlocated: [] };
  const pages = [...pageAlignments].sort((left, right) => left.pageNumber - right.pageNumber);
  for (const alignment of pages) {
    matches.forEach((match, queryIndex) => {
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
  return `Match "${match.text}" occurrence ${occurrence} could not be located in text zez-aduz can rewrite;`
    + " nothing was changed.";
}

/**
 * The refusals for occurrences the rewrite cannot reach, in request order:
 * a named occurrence that was not found, and every counted occurrence that
 * touches unverified text.
 */
export function explainUnlocatedOccurrences(matches: readonly TextRewriteMatch[],
  collected: AlignedOccurrences): string[] {
  const reasons: string[] = [];
  matches.forEach((match, queryIndex) => {
    const unlocated = collected.unlocated.filter((entry) => entry.queryIndex === queryIndex);
    for (const entry of unlocated) reasons.push(notLocatedSentence(match, entry.occurrence));
    if (match.occurrence === undefined || unlocated.length > 0) return;
    if (!collected.occurrences.some((entry) => entry.queryIndex === queryIndex)) {
      reasons.push(notLocatedSentence(match, match.occurrence));
    }
  });
  return reasons;
}
