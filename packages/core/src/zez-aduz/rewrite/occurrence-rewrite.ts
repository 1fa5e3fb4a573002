// The rewrite's view of each occurrence: the checks that refuse what cannot
// be rewritten, the mutations planned per page (an overlap with an earlier
// occurrence refused), and the page rewrite once every occurrence passed.

import { planInPlaceReplacement, type ReplacementFallback } from "../edit/in-place-plan";
import { buildMeasurementProfile, type MeasureContextProvider } from "../edit/measure";
import {
  mutationsOverlap,
  planOccurrenceMutations as planMutations,
  recordCarryOverDeltas,
} from "../edit/occurrence-plan";
import { type LineOverrun, rewriteAlignedPageText } from "../edit/page-rewrite";
import type { TextMutation } from "../edit/replacement-partition";
import { isRewriteableTextShowingOperator } from "../edit/show-elements";
import type { AlignedOccurrence } from "../text/aligned-occurrences";
import type { AlignedTextGroup, PageAlignment } from "../text/page-alignment";
import type { TextRewriteMatch } from "../text/page-text";

/** One page's planned changes. */
export interface PageMutations {
  alignment: PageAlignment;
  mutations: TextMutation[];
  /** Group index to the summed width change that groups after it on its line carry. */
  carryOverDeltas: Map<number, number>;
  /** The layout-keeping replacements this page's fonts could not show. */
  fallbacks: ReplacementFallback[];
}

function occurrenceLead(match: TextRewriteMatch, occurrence: AlignedOccurrence): string {
  return `Match "${match.text}" occurrence ${occurrence.occurrence}`;
}

/** The calibration of a group's measurement profile. */
export function calibrateGroup(group: AlignedTextGroup, getContext: MeasureContextProvider): number {
  return buildMeasurementProfile(group, getContext).calibration;
}

/**
 * Why an occurrence cannot be rewritten at all: it lies only in synthetic
 * spaces, its groups are not consecutive, or one of their show operations
 * is not rewriteable. None when it can be planned.
 */
export function checkOccurrenceShape(
  alignment: PageAlignment,
  occurrence: AlignedOccurrence,
  match: TextRewriteMatch,
): string | undefined {
  const lead = occurrenceLead(match, occurrence);
  const { spans } = occurrence;
  if (spans.length === 0) return `${lead} could not be mapped to aligned text groups.`;
  if (spans.some((span, index) => index > 0 && span.groupIndex !== spans[index - 1].groupIndex + 1)) {
    return `${lead} is unsupported: the match spans non-consecutive aligned text groups.`;
  }
  for (const span of spans) {
    for (const show of alignment.groups[span.groupIndex].showOperations) {
      const operation = alignment.streamPlans[show.streamPlanIndex].operations[show.operationIndex];
      if (!isRewriteableTextShowingOperator(operation)) {
        return `${lead} is unsupported: grouped show operation ${show.operator} is not yet rewriteable by zez-aduz.`;
      }
    }
  }
  return undefined;
}

/**
 * Plans one occurrence's mutations into its page. A mutation overlapping,
 * in the same group, a mutation of an earlier occurrence answers the
 * overlap reason and the occurrence is dropped; otherwise its carry-over
 * deltas are recorded.
 */
export function planOccurrenceMutations(
  page: PageMutations,
  occurrence: AlignedOccurrence,
  match: TextRewriteMatch,
  getContext: MeasureContextProvider,
): string | undefined {
  let planned: TextMutation[];
  if (match.keepLayout) {
    const inPlace = planInPlaceReplacement(page.alignment, occurrence.spans, match.replacement);
    planned = inPlace.mutations;
    if (inPlace.fallback) {
      page.fallbacks.push({
        matchIndex: occurrence.queryIndex,
        occurrence: occurrence.occurrence,
        pageNumber: occurrence.pageNumber,
        ...inPlace.fallback,
      });
    }
  } else planned = planMutations(page.alignment, occurrence, match.replacement, getContext);
  if (planned.some((mutation) => page.mutations.some((earlier) => mutationsOverlap(earlier, mutation)))) {
    return `${occurrenceLead(match, occurrence)} overlaps another rewrite on the same page.`;
  }
  page.mutations.push(...planned);
  recordCarryOverDeltas(page.alignment, planned, page.carryOverDeltas);
  return undefined;
}

/** Writes one page's mutations into its stream plans: the reason when it cannot, and its warnings. */
export function rewritePageMutations(page: PageMutations): {
  reason?: string;
  warnings: string[];
  lineOverruns: LineOverrun[];
} {
  const warnings: string[] = [];
  const lineOverruns: LineOverrun[] = [];
  const reason = rewriteAlignedPageText(page.alignment, page.mutations, page.carryOverDeltas, warnings, lineOverruns);
  return reason === undefined ? { warnings, lineOverruns } : { reason, warnings, lineOverruns };
}
