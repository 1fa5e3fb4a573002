// Ruled tables: tables whose cell borders are drawn. The page's thin
// rectangles and straight lines are joined into grids (rules that touch
// one another); a grid of at least two rows and two columns is a table,
// read cell by cell. A rule missing between two cells merges them: the
// merged cell's text goes to the first cell of its span (the top left
// one), the others stay empty. Coordinates are PDF user space, y upwards.

import type { Edge } from "./table-grid";

/** A text item as pdf.js reports it (the fields read here). */
export interface RuledTextItem {
  str: string;
  transform: ArrayLike<number>;
  width: number;
  height?: number;
}

export interface RuledTable {
  /** Cell texts, top row first, left to right. */
  cells: string[][];
  /** The y of the table's top rule. */
  top: number;
  /** The indices of the text items read into its cells. */
  items: Set<number>;
}

// An edge at most this thick is a rule; rules this close are one line.
const THIN = 2;
const SAME_LINE = 2.5;
// Rules that meet within this many points touch.
const TOUCH = 2.5;
// A page with more edges than this is a drawing, not a table: it is not read for grids.
const MAX_EDGES = 4000;
// A grid of more cells than this is a drawing (a hatching, a chart's grid), not a table to read.
const MAX_CELLS = 10_000;
// Lines of one cell whose baselines differ by more than this are separate lines.
const LINE_GAP = 2;

interface CellPiece {
  item: RuledTextItem;
  x: number;
  y: number;
  size: number;
}

interface Segment {
  vertical: boolean;
  /** x of a vertical rule, y of a horizontal one. */
  at: number;
  low: number;
  high: number;
}

function segmentsOf(edges: readonly Edge[]): Segment[] {
  const segments: Segment[] = [];
  for (const { x, y, width, height } of edges) {
    if (width <= THIN && height > THIN) segments.push({ vertical: true, at: x + width / 2, low: y, high: y + height });
    else if (height <= THIN && width > THIN)
      segments.push({ vertical: false, at: y + height / 2, low: x, high: x + width });
  }
  return segments;
}

const touches = (v: Segment, h: Segment) =>
  v.at >= h.low - TOUCH && v.at <= h.high + TOUCH && h.at >= v.low - TOUCH && h.at <= v.high + TOUCH;

/** Groups of segments that touch, directly or through others. */
function gridsOf(segments: readonly Segment[]): Segment[][] {
  const parent = segments.map((_, k) => k);
  const find = (k: number): number => (parent[k] === k ? k : (parent[k] = find(parent[k])));
  segments.forEach((a, i) => {
    if (!a.vertical) return;
    segments.forEach((b, j) => {
      if (!b.vertical && touches(a, b)) parent[find(i)] = find(j);
    });
  });
  const groups = new Map<number, Segment[]>();
  segments.forEach((segment, k) => {
    const root = find(k);
    const group = groups.get(root);
    if (group) group.push(segment);
    else groups.set(root, [segment]);
  });
  return [...groups.values()];
}

/** Distinct positions, those within SAME_LINE of each other as one (their mean), ascending. */
function positions(values: number[]): number[] {
  const sorted = [...values].sort((a, b) => a - b);
  const clusters: number[][] = [];
  for (const value of sorted) {
    const last = clusters[clusters.length - 1];
    if (last && value - last[last.length - 1] <= SAME_LINE) last.push(value);
    else clusters.push([value]);
  }
  return clusters.map((cluster) => cluster.reduce((sum, value) => sum + value, 0) / cluster.length);
}

/** The segments of `grid` at each of `places` (vertical or horizontal ones), so a cell looks only at its own. */
function segmentsAt(grid: readonly Segment[], vertical: boolean, places: readonly number[]): Segment[][] {
  return places.map((at) => grid.filter((s) => s.vertical === vertical && Math.abs(s.at - at) <= SAME_LINE));
}

/** Whether one of `segments` covers `point` along it. */
const covered = (segments: readonly Segment[], point: number) =>
  segments.some((s) => point >= s.low && point <= s.high);

/** A cell's text: its lines top to bottom, pieces of a line left to right with a space where they do not touch. */
function cellText(pieces: CellPiece[]): string {
  const sorted = [...pieces].sort((a, b) => (Math.abs(a.y - b.y) > LINE_GAP ? b.y - a.y : a.x - b.x));
  let text = "";
  let last: (typeof sorted)[number] | null = null;
  for (const piece of sorted) {
    if (last) {
      const newLine = Math.abs(piece.y - last.y) > LINE_GAP;
      const gap = piece.x - (last.x + last.item.width);
      text += newLine ? "\n" : gap > 0.15 * piece.size ? " " : "";
    }
    text += piece.item.str;
    last = piece;
  }
  return text
    .split("\n")
    .map((line) => line.replace(/\s+/g, " ").trim())
    .filter((line) => line !== "")
    .join("\n");
}

/**
 * Whether two cells of one grid row hold several lines on the same
 * baselines: text rows without rules between them, which the alignment of
 * their text reads (with the ruled header band above them), not the grid.
 */
function unruledRows(pieces: Map<number, CellPiece[]>, rows: number, columns: number): boolean {
  for (let r = 0; r < rows; r++) {
    const multiLine: number[][] = [];
    for (let c = 0; c < columns; c++) {
      const baselines = positions((pieces.get(r * columns + c) ?? []).map((piece) => piece.y));
      if (baselines.length >= 2) multiLine.push(baselines);
    }
    for (let a = 0; a < multiLine.length; a++)
      for (let b = a + 1; b < multiLine.length; b++)
        if (multiLine[a].filter((y) => multiLine[b].some((other) => Math.abs(other - y) <= LINE_GAP)).length >= 2)
          return true;
  }
  return false;
}

function readGrid(grid: readonly Segment[], items: readonly (RuledTextItem | null)[]): RuledTable | null {
  const xs = positions(grid.filter((s) => s.vertical).map((s) => s.at));
  const ys = positions(grid.filter((s) => !s.vertical).map((s) => s.at)).reverse();
  if (xs.length < 3 || ys.length < 3) return null;
  const rows = ys.length - 1;
  const columns = xs.length - 1;
  if (rows * columns > MAX_CELLS) return null;
  const verticals = segmentsAt(grid, true, xs);
  const horizontals = segmentsAt(grid, false, ys);
  // Each cell's anchor: the top left cell of the merged cell it belongs to.
  const anchor: number[] = Array.from({ length: rows * columns }, (_, k) => k);
  const find = (k: number): number => (anchor[k] === k ? k : (anchor[k] = find(anchor[k])));
  const join = (a: number, b: number) => {
    const [low, high] = [find(a), find(b)].sort((p, q) => p - q);
    anchor[high] = low;
  };
  for (let r = 0; r < rows; r++) {
    const middleY = (ys[r] + ys[r + 1]) / 2;
    for (let c = 0; c < columns; c++) {
      const middleX = (xs[c] + xs[c + 1]) / 2;
      if (c + 1 < columns && !covered(verticals[c + 1], middleY)) join(r * columns + c, r * columns + c + 1);
      if (r + 1 < rows && !covered(horizontals[r + 1], middleX)) join(r * columns + c, (r + 1) * columns + c);
    }
  }
  const pieces = new Map<number, CellPiece[]>();
  const used = new Set<number>();
  items.forEach((item, index) => {
    if (!item || typeof item.str !== "string" || item.str.trim() === "") return;
    const t = item.transform;
    const size = Math.hypot(t[2], t[3]) || Math.hypot(t[0], t[1]);
    // The item's middle: half its width along, a third of its size above its baseline.
    const x = t[4] + item.width / 2;
    const y = t[5] + size / 3;
    const c = xs.findIndex((left, k) => k < columns && x > left && x < xs[k + 1]);
    const r = ys.findIndex((top, k) => k < rows && y < top && y > ys[k + 1]);
    if (c < 0 || r < 0) return;
    const cell = find(r * columns + c);
    const list = pieces.get(cell) ?? [];
    list.push({ item, x: t[4], y: t[5], size });
    pieces.set(cell, list);
    used.add(index);
  });
  if (unruledRows(pieces, rows, columns)) return null;
  const cells = Array.from({ length: rows }, (_, r) =>
    Array.from({ length: columns }, (_, c) => {
      const k = r * columns + c;
      return find(k) === k ? cellText(pieces.get(k) ?? []) : "";
    }),
  );
  // A frame around text, or cells that are all one, is no table: two rows of two cells at least.
  const rowsOfCells = cells.filter(
    (_, r) => new Set(Array.from({ length: columns }, (_, c) => find(r * columns + c))).size >= 2,
  );
  if (rowsOfCells.length < 2 || used.size === 0) return null;
  return { cells, top: ys[0], items: used };
}

/**
 * The ruled tables of a page, top first: `edges` are its thin rectangles
 * and lines in page space (collectEdges), `items` its text content's
 * items (null for an item not to read). A page with more edges than a
 * table has, or a grid of more cells than a table has, gives none.
 */
export function findRuledTables(edges: readonly Edge[], items: readonly (RuledTextItem | null)[]): RuledTable[] {
  if (edges.length > MAX_EDGES) return [];
  const tables: RuledTable[] = [];
  for (const grid of gridsOf(segmentsOf(edges))) {
    const table = readGrid(grid, items);
    if (table) tables.push(table);
  }
  return tables.sort((a, b) => b.top - a.top);
}
