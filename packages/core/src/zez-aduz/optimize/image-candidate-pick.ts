// Choosing among JPEG candidates by size and fidelity while decoding as few
// of them as the choice needs: measuring a candidate means decoding it
// again, which costs more than encoding it, and most choices are settled by
// the smallest one or two candidates.

/** What the choice reads of a candidate: its encoded bytes. */
export interface SizedCandidate {
  jpeg: Uint8Array;
}

/** A candidate's fidelity (mean absolute channel difference), measured at most once per candidate. */
export type CandidateFidelity<T> = (candidate: T) => number;

/** Wraps `measure` so that each candidate is measured once, however often it is asked. */
export function memoizedFidelity<T extends object>(measure: (candidate: T) => number): CandidateFidelity<T> {
  const measured = new WeakMap<T, number>();
  return (candidate) => {
    let diff = measured.get(candidate);
    if (diff === undefined) {
      diff = measure(candidate);
      measured.set(candidate, diff);
    }
    return diff;
  };
}

/** The candidates grouped by encoded length, smallest group first, each group in the order given. */
function groupsBySize<T extends SizedCandidate>(candidates: readonly T[]): T[][] {
  const groups = new Map<number, T[]>();
  for (const candidate of candidates) {
    const group = groups.get(candidate.jpeg.length);
    if (group) group.push(candidate);
    else groups.set(candidate.jpeg.length, [candidate]);
  }
  return [...groups.entries()].sort(([left], [right]) => left - right).map(([, group]) => group);
}

/** Among candidates of one size: the lowest difference, then `order`. A lone candidate is not measured. */
function bestOfGroup<T>(group: readonly T[], fidelity: CandidateFidelity<T>, order: (left: T, right: T) => number): T {
  if (group.length === 1) return group[0];
  return [...group].sort((left, right) => fidelity(left) - fidelity(right) || order(left, right))[0];
}

/**
 * The smallest candidate whose difference is at most `limit` (ties: lower
 * difference, then `order`), or undefined when none is. Candidates are
 * measured size by size from the smallest, stopping at the first size
 * that has one within the limit: the same pick as measuring them all.
 */
export function pickSmallestFaithful<T extends SizedCandidate>(
  candidates: readonly T[],
  limit: number,
  fidelity: CandidateFidelity<T>,
  order: (left: T, right: T) => number,
): T | undefined {
  for (const group of groupsBySize(candidates)) {
    const within = group.filter((candidate) => fidelity(candidate) <= limit);
    if (within.length > 0) return bestOfGroup(within, fidelity, order);
  }
  return undefined;
}

/** The smallest candidate (ties: lower difference, then `order`); only a tie is measured. */
export function pickSmallest<T extends SizedCandidate>(
  candidates: readonly T[],
  fidelity: CandidateFidelity<T>,
  order: (left: T, right: T) => number,
): T | undefined {
  const [smallest] = groupsBySize(candidates);
  return smallest ? bestOfGroup(smallest, fidelity, order) : undefined;
}
