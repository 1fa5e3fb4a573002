// Columns of a page for the Word export's reading order. A gutter is a
// strip of the page, at least a font size wide, that lies open inside more
// text rows than cover it and inside several rows at least: the white
// space between columns in the horizontal projection of the rows. Rows
// with an item across a whole gutter (a title, a figure caption, a
// full-width paragraph) cut the page into bands; within a multi-column
// band the columns are read left to right, and a spanning band keeps its
// place from top to bottom. Coordinates are PDF points, origin top left.

/** What the layout reads of a text item; y is the baseline. */
export interface LayoutItem {
  text: string;
  x: number;
  y: number;
  width: number;
  fontSize: number;
}

/** An area (an image) placed in the page's order by its top edge. */
export interface LayoutBox {
  x: number;
  y: number;
  width: number;
}

export interface PageLayout {
  /** The middles of the page's gutters, left to right; none on a single-column page. */
  gutters: number[];
  /** The top y of each band, top to bottom. */
  bandTops: number[];
  /** Whether each band spans the gutters (read as one column). */
  spanning: boolean[];
}

// Items whose baselines are this close (points) share a row of the projection.
const ROW_TOLERANCE = 2;
// A gutter is open inside at least this many rows.
const MIN_GUTTER_ROWS = 4;
// Never narrower than this (points), nor than the page's median font size.
const MIN_GUTTER_WIDTH = 6;
// A column is at least this share of the text's width, and a gutter at most
// this share of the narrower column beside it: aligned cells of a table
// (short labels far from their values) are no columns.
const MIN_COLUMN_SHARE = 0.15;
const MAX_GUTTER_SHARE = 0.5;
// The projection's resolution: bins of 1 pt, at most this many across the text.
const MAX_BINS = 4000;

/** The horizontal extent of an item: its width, else half a font size per character. */
export function itemExtent(item: LayoutItem): [number, number] {
  const width = item.width > 0 ? item.width : [...item.text].length * Math.max(item.fontSize, 1) * 0.5;
  return [item.x, item.x + width];
}

interface Row {
  y: number;
  intervals: Array<[number, number]>;
}

function rowsOf(items: readonly LayoutItem[]): Row[] {
  const sorted = [...items]
    .filter((item) => Number.isFinite(item.x) && Number.isFinite(item.y))
    .sort((a, b) => a.y - b.y);
  const rows: Row[] = [];
  for (const item of sorted) {
    const last = rows[rows.length - 1];
    if (last && item.y - last.y < ROW_TOLERANCE) last.intervals.push(itemExtent(item));
    else rows.push({ y: item.y, intervals: [itemExtent(item)] });
  }
  for (const row of rows) {
    // Overlapping items of one row cover the projection once.
    const merged: Array<[number, number]> = [];
    for (const [start, end] of row.intervals.sort((a, b) => a[0] - b[0])) {
      const last = merged[merged.length - 1];
      if (last && start <= last[1]) last[1] = Math.max(last[1], end);
      else merged.push([start, end]);
    }
    row.intervals = merged;
  }
  return rows;
}

function median(values: number[]): number {
  if (values.length === 0) return 0;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** Gutter strips [left, right] of the rows, left to right. */
function findGutters(rows: readonly Row[], minWidth: number): Array<[number, number]> {
  let left = Infinity;
  let right = -Infinity;
  for (const row of rows) {
    left = Math.min(left, row.intervals[0][0]);
    right = Math.max(right, row.intervals[row.intervals.length - 1][1]);
  }
  if (!(right - left > 2 * minWidth)) return [];
  const step = Math.max(1, (right - left) / MAX_BINS);
  const count = Math.ceil((right - left) / step) + 1;
  const bin = (x: number) => Math.min(count - 1, Math.max(0, Math.floor((x - left) / step)));
  // Difference arrays: rows covering a bin, and rows whose text runs past it on both sides.
  const covered = new Int32Array(count + 1);
  const spanned = new Int32Array(count + 1);
  for (const row of rows) {
    for (const [start, end] of row.intervals) {
      covered[bin(start)] += 1;
      covered[bin(end) + 1] -= 1;
    }
    const first = row.intervals[0][0];
    const last = row.intervals[row.intervals.length - 1][1];
    spanned[bin(first)] += 1;
    spanned[bin(last) + 1] -= 1;
  }
  const gutters: Array<[number, number]> = [];
  let cover = 0;
  let span = 0;
  let runStart = -1;
  for (let b = 0; b <= count; b++) {
    cover += b < count ? covered[b] : 0;
    span += b < count ? spanned[b] : 0;
    const open = span - cover;
    const isGutter = b < count && open >= MIN_GUTTER_ROWS && open > cover;
    if (isGutter && runStart < 0) runStart = b;
    if (!isGutter && runStart >= 0) {
      const strip: [number, number] = [left + runStart * step, left + b * step];
      if (strip[1] - strip[0] >= minWidth) gutters.push(strip);
      runStart = -1;
    }
  }
  // Columns between the gutters (and the text's edges) must be wide enough.
  const edges = [left, ...gutters.flat(), right];
  const narrow = gutters.some(([start, end], k) => {
    const column = Math.min(edges[2 * k + 1] - edges[2 * k], edges[2 * k + 3] - edges[2 * k + 2]);
    return column < MIN_COLUMN_SHARE * (right - left) || end - start > MAX_GUTTER_SHARE * column;
  });
  return narrow ? [] : gutters;
}

// An item across a gutter runs from one column into the next; a line of a
// column that only reaches into the gutter does not.
function crossesGutter([start, end]: [number, number], strips: ReadonlyArray<[number, number]>): boolean {
  return strips.some(([left, right]) => start < left + 1 && end > right - 1);
}

/**
 * The columns and bands of one page's text items; `boxes` (images) that
 * cross a gutter start a spanning band at their top.
 */
export function pageLayout(items: readonly LayoutItem[], boxes: readonly LayoutBox[] = []): PageLayout {
  const rows = rowsOf(items);
  const minWidth = Math.max(MIN_GUTTER_WIDTH, median(items.map((item) => item.fontSize)));
  const strips = findGutters(rows, minWidth);
  const gutters = strips.map(([a, b]) => (a + b) / 2);
  if (gutters.length === 0) return { gutters, bandTops: [], spanning: [] };
  const marks = [
    ...rows.map((row) => ({ y: row.y, spans: row.intervals.some((interval) => crossesGutter(interval, strips)) })),
    ...boxes
      .map((box) => ({ y: box.y, spans: crossesGutter([box.x, box.x + box.width], strips) }))
      .filter((mark) => mark.spans),
  ].sort((a, b) => a.y - b.y);
  const bandTops: number[] = [];
  const spanning: boolean[] = [];
  for (const mark of marks) {
    if (spanning.length > 0 && spanning[spanning.length - 1] === mark.spans) continue;
    bandTops.push(mark.y);
    spanning.push(mark.spans);
  }
  return { gutters, bandTops, spanning };
}

/**
 * The place in the page's order of the region holding a thing at (x, y)
 * of the given width: band by band from the top, and within a
 * multi-column band column by column from the left. 0 on a single-column page.
 */
export function regionRank(layout: PageLayout, x: number, y: number, width: number): number {
  if (layout.gutters.length === 0) return 0;
  let band = 0;
  while (band + 1 < layout.bandTops.length && layout.bandTops[band + 1] <= y) band++;
  const perBand = layout.gutters.length + 1;
  if (layout.spanning[band]) return band * perBand;
  const centre = x + Math.max(width, 0) / 2;
  return band * perBand + layout.gutters.filter((middle) => middle < centre).length;
}
