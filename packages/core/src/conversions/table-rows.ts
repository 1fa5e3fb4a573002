// Text rows of a page for table detection: pieces grouped by baseline, rows
// that overlap vertically merged, close pieces of a merged row fused, and
// the alignment tests between pieces and rows.

/** A text item as pdf.js reports it (the fields read here). */
export interface TextItemLike {
  str: string;
  transform: ArrayLike<number>;
  width: number;
  height: number;
  [field: string]: unknown;
}

/** One text piece of a row. */
export interface TextPiece {
  item: TextItemLike;
  index: number;
  x: number;
  width: number;
}

/** Row key (baseline y with two decimals, or an added row's key) -> its pieces. */
export type RowMap = Map<string, TextPiece[]>;

export interface AlignmentTolerances {
  leftRightMarginError: number;
  centerMarginError: number;
}

// Pair alignment, which starts a table, uses these fixed tolerances.
const PAIR_EDGE_TOLERANCE = 1.5;
const PAIR_CENTRE_TOLERANCE = 0.2;

/** The y of a row key (added rows' keys begin with their source row's y). */
export function rowY(key: string): number {
  return Number.parseFloat(key);
}

/** The keys of a row map, highest row first. */
export function sortedRowKeys(rows: RowMap): string[] {
  return [...rows.keys()].sort((a, b) => rowY(b) - rowY(a));
}

/** Non-blank items under their baseline's two-decimal key, in item order. */
export function buildRowMap(items: readonly unknown[]): RowMap {
  const rows: RowMap = new Map();
  items.forEach((candidate, index) => {
    const item = candidate as TextItemLike;
    if (typeof item?.str !== "string" || item.str.trim() === "" || !item.transform) return;
    const key = Number(item.transform[5]).toFixed(2);
    const piece: TextPiece = { item, index, x: Number(item.transform[4]), width: Number(item.width) || 0 };
    const row = rows.get(key);
    if (row) row.push(piece);
    else rows.set(key, [piece]);
  });
  return rows;
}

const rightOf = (piece: TextPiece) => piece.x + piece.width;
const centreOf = (piece: TextPiece) => piece.x + piece.width / 2;

function alignedWithin(a: TextPiece, b: TextPiece, edge: number, centre: number): boolean {
  return (
    Math.abs(a.x - b.x) <= edge ||
    Math.abs(rightOf(a) - rightOf(b)) <= edge ||
    Math.abs(centreOf(a) - centreOf(b)) <= centre
  );
}

/** Left edges, right edges or centres within the fixed pair tolerances. */
export function pairAligned(a: TextPiece, b: TextPiece): boolean {
  return alignedWithin(a, b, PAIR_EDGE_TOLERANCE, PAIR_CENTRE_TOLERANCE);
}

/** Left edges, right edges or centres within the options' tolerances. */
export function optionAligned(a: TextPiece, b: TextPiece, tolerances: AlignmentTolerances): boolean {
  return alignedWithin(a, b, tolerances.leftRightMarginError, tolerances.centerMarginError);
}

/** One point per pair of pieces for aligned left edges, right edges and centres. */
export function matchCount(a: readonly TextPiece[], b: readonly TextPiece[], tolerances: AlignmentTolerances): number {
  let count = 0;
  for (const p of a) {
    for (const q of b) {
      if (Math.abs(p.x - q.x) <= tolerances.leftRightMarginError) count += 1;
      if (Math.abs(rightOf(p) - rightOf(q)) <= tolerances.leftRightMarginError) count += 1;
      if (Math.abs(centreOf(p) - centreOf(q)) <= tolerances.centerMarginError) count += 1;
    }
  }
  return count;
}

/** Pieces sorted by x, each one closer than `threshold` to the previous joined to it. */
export function fusePieces(pieces: readonly TextPiece[], threshold: number): TextPiece[] {
  const fused: TextPiece[] = [];
  let current: TextPiece | null = null;
  for (const next of pieces) {
    if (current && next.x - rightOf(current) <= threshold) {
      const joined: TextPiece = current;
      const text = `${joined.item.str.trim()} ${next.item.str.trim()}`;
      current = {
        item: { ...joined.item, str: text },
        index: joined.index,
        x: joined.x,
        width: rightOf(next) - joined.x,
      };
    } else {
      if (current) fused.push(current);
      current = next;
    }
  }
  if (current) fused.push(current);
  return fused;
}

export interface MergeReport {
  /** Rows that absorbed others, with the number of pieces before and after fusion. */
  merged: Array<{ key: string; absorbed: number; pieces: number; fused: number }>;
}

/**
 * Merges rows whose text overlaps vertically, in place: going down, a row
 * absorbs each following row while its y is below that row's y plus the
 * tallest item of that row; the merged row keeps its key, sorted by x and
 * fused with `fusionThreshold`; absorbed keys are removed.
 */
export function mergeOverlappingRows(rows: RowMap, fusionThreshold: number): MergeReport {
  const keys = sortedRowKeys(rows);
  const absorbed = new Set<string>();
  const report: MergeReport = { merged: [] };
  for (let i = 0; i < keys.length; i += 1) {
    const key = keys[i];
    if (absorbed.has(key)) continue;
    const y = rowY(key);
    const pieces = [...(rows.get(key) ?? [])];
    let count = 0;
    for (let j = i + 1; j < keys.length; j += 1) {
      const next = rows.get(keys[j]) ?? [];
      const tallest = Math.max(0, ...next.map((piece) => Number(piece.item.height) || 0));
      if (!(y < rowY(keys[j]) + tallest)) break;
      pieces.push(...next);
      absorbed.add(keys[j]);
      count += 1;
    }
    pieces.sort((a, b) => a.x - b.x);
    if (count === 0) {
      rows.set(key, pieces);
      continue;
    }
    const fused = fusePieces(pieces, fusionThreshold);
    rows.set(key, fused);
    report.merged.push({ key, absorbed: count, pieces: pieces.length, fused: fused.length });
    i += count;
  }
  for (const key of absorbed) rows.delete(key);
  return report;
}
