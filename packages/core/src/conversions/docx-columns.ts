// Columns of a page for the Word export's reading order and for table
// detection. The page's rows are first cut into blocks at every vertical
// gap wider than two body lines, so that a title and author block, or a
// float across the page, never shares a block with the columns below it.
// Within a block, a gutter is a strip at least a font size wide that lies
// open inside more text rows than cover it and inside several rows at
// least: the white space between columns in the horizontal projection of
// the block's rows. Columns are columns of running text, whose rows are
// mostly one stretch of text across most of the column; aligned cells of a
// table or a figure's labels are not. Rows with an item across a whole
// gutter (a title, a caption, a full-width paragraph) cut a block into
// bands; within a multi-column band the columns are read left to right,
// and the bands keep their places from top to bottom. Coordinates are PDF
// points, origin top left.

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
  /** The middles of every gutter of the page, left to right; none on a single-column page. */
  gutters: number[];
  /** The top y of each band, top to bottom. */
  bandTops: number[];
  /** Whether each band is read as one column. */
  spanning: boolean[];
  /** The middles of each band's gutters, left to right (none for a spanning band). */
  bandGutters: number[][];
}

// Items whose baselines are this close (points) share a row of the projection.
const ROW_TOLERANCE = 2;
// A gutter is open inside at least this many rows.
const MIN_GUTTER_ROWS = 4;
// Never narrower than this (points), nor than this share of the page's body
// font size: LaTeX's default column separation is 10 pt, a body size.
const MIN_GUTTER_WIDTH = 6;
const MIN_GUTTER_EM = 0.6;
// Gaps inside a column's row narrower than this many body sizes are closed
// when judging whether the row is running text (sentence spaces, kerning).
const PROSE_GAP_EM = 1;
// A column is at least this share of the text's width, and a gutter at most
// this share of the narrower column beside it: aligned cells of a table
// (short labels far from their values) are no columns.
const MIN_COLUMN_SHARE = 0.15;
const MAX_GUTTER_SHARE = 0.5;
// A vertical gap of more than this many body lines (1.2 x the body size) between two rows starts a new block.
const BLOCK_GAP_LINES = 2;
// A column of running text: at least this share of its rows are one
// stretch of text reaching across at least this share of the column.
const PROSE_ROW_SHARE = 0.6;
const PROSE_FILL = 0.6;
const TINY_PART = 0.15;
// A block without gutters of its own takes the page's when a side of it is
// running text this wide a share of its column (the rest of a column
// beside a float or below the end of the other column), or when it is a
// row or two beside a block that has them (headings atop the columns).
const INHERIT_SLOT_SHARE = 0.5;
// The projection's resolution: bins of 1 pt, at most this many across the text.
const MAX_BINS = 4000;

/** The horizontal extent of an item: its width, else half a font size per character. */
export function itemExtent(item: LayoutItem): [number, number] {
  const width = item.width > 0 ? item.width : [...item.text].length * Math.max(item.fontSize, 1) * 0.5;
  return [item.x, item.x + width];
}

/** The least width of a gutter, and the widest gap closed inside a row of running text. */
interface Widths {
  minWidth: number;
  minGap: number;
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
  for (const row of rows) row.intervals = mergeIntervals(row.intervals, 0);
  return rows;
}

/** Intervals sorted, those overlapping or closer than `gap` joined. */
function mergeIntervals(intervals: ReadonlyArray<[number, number]>, gap: number): Array<[number, number]> {
  const merged: Array<[number, number]> = [];
  for (const [start, end] of [...intervals].sort((a, b) => a[0] - b[0])) {
    const last = merged[merged.length - 1];
    if (last && start <= last[1] + gap) last[1] = Math.max(last[1], end);
    else merged.push([start, end]);
  }
  return merged;
}

/** The font size most of the text is set in (by characters). */
export function bodyFontSize(items: readonly LayoutItem[]): number {
  const weights = new Map<number, number>();
  for (const item of items) {
    const size = Math.round(item.fontSize * 10) / 10;
    weights.set(size, (weights.get(size) ?? 0) + item.text.length);
  }
  let best = 0;
  let weight = -1;
  for (const [size, count] of weights) {
    if (count > weight) [best, weight] = [size, count];
  }
  return best;
}

/**
 * Gutter strips [left, right] of the rows, left to right. Their columns
 * must hold running text in `proseRows` (the rows themselves by default).
 */
function findGutters(
  rows: readonly Row[],
  { minWidth, minGap }: Widths,
  proseRows: (strips: ReadonlyArray<[number, number]>) => readonly Row[] = () => rows,
): Array<[number, number]> {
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
  if (narrow) return [];
  if (gutters.length === 0) return [];
  return proseSides(proseRows(gutters), gutters, minGap, [left, right], 0).every(Boolean) ? gutters : [];
}

/**
 * The sides of the strips that hold running text: in most of their rows,
 * one stretch (gaps narrower than a gutter closed) across most of the
 * side's extent, and that extent at least `slotShare` of the side's slot
 * between the strips and the text's edges. Rows across a strip are a
 * band's, not a column's.
 */
function proseSides(
  rows: readonly Row[],
  strips: ReadonlyArray<[number, number]>,
  minGap: number,
  edges: [number, number],
  slotShare: number,
): boolean[] {
  const middles = strips.map(([a, b]) => (a + b) / 2);
  const bounds = [-Infinity, ...middles, Infinity];
  const slots = [edges[0], ...middles, edges[1]];
  return bounds.slice(1).map((_, c) => {
    const parts: Array<Array<[number, number]>> = [];
    for (const row of rows) {
      if (row.intervals.some((interval) => crossesGutter(interval, strips))) continue;
      const inside = row.intervals.filter(([a, b]) => (a + b) / 2 > bounds[c] && (a + b) / 2 < bounds[c + 1]);
      if (inside.length > 0) parts.push(mergeIntervals(inside, minGap));
    }
    if (parts.length === 0) return false;
    const start = Math.min(...parts.map((part) => part[0][0]));
    const end = Math.max(...parts.map((part) => part[part.length - 1][1]));
    if (end - start < slotShare * (slots[c + 1] - slots[c])) return false;
    // Marks and page numbers tell nothing either way.
    const judged = parts.filter((part) => part[part.length - 1][1] - part[0][0] >= TINY_PART * (end - start));
    const full = judged.filter((part) => part.length === 1 && part[0][1] - part[0][0] >= PROSE_FILL * (end - start));
    return full.length >= PROSE_ROW_SHARE * judged.length;
  });
}

function textEdges(rows: readonly Row[]): [number, number] {
  let left = Infinity;
  let right = -Infinity;
  for (const row of rows) {
    left = Math.min(left, row.intervals[0][0]);
    right = Math.max(right, row.intervals[row.intervals.length - 1][1]);
  }
  return [left, right];
}

// An item across a gutter runs from one column into the next; a line of a
// column that only reaches into the gutter does not.
function crossesGutter([start, end]: [number, number], strips: ReadonlyArray<[number, number]>): boolean {
  return strips.some(([left, right]) => start < left + 1 && end > right - 1);
}

/** The rows cut into blocks at vertical gaps wider than `gap`. */
function blocksOf(rows: readonly Row[], gap: number): Row[][] {
  const blocks: Row[][] = [];
  for (const row of rows) {
    const block = blocks[blocks.length - 1];
    if (block && row.y - block[block.length - 1].y <= gap) block.push(row);
    else blocks.push([row]);
  }
  return blocks;
}

/**
 * The columns and bands of one page's text items; `boxes` (images) that
 * cross a gutter start a spanning band at their top.
 */
export function pageLayout(items: readonly LayoutItem[], boxes: readonly LayoutBox[] = []): PageLayout {
  const layout: PageLayout = { gutters: [], bandTops: [], spanning: [], bandGutters: [] };
  const body = bodyFontSize(items);
  const widths: Widths = {
    minWidth: Math.max(MIN_GUTTER_WIDTH, MIN_GUTTER_EM * body),
    minGap: Math.max(MIN_GUTTER_WIDTH, PROSE_GAP_EM * body),
  };
  const addBand = (y: number, gutters: number[]) => {
    const last = layout.bandGutters[layout.bandGutters.length - 1];
    if (last && last.length === gutters.length && last.every((middle, k) => middle === gutters[k])) return;
    layout.bandTops.push(y);
    layout.spanning.push(gutters.length === 0);
    layout.bandGutters.push(gutters);
  };
  const rows = rowsOf(items);
  const found = blocksOf(rows, BLOCK_GAP_LINES * 1.2 * Math.max(body, 1));
  const own = found.map((block) => findGutters(block, widths));
  // The page's column grid: the gutters of its longest block that has any,
  // else those of the whole page (columns that no block holds alone, such
  // as one beside floats and one ending early).
  let grid: Array<[number, number]> = [];
  let gridRows = 0;
  own.forEach((strips, k) => {
    if (strips.length > 0 && found[k].length > gridRows) [grid, gridRows] = [strips, found[k].length];
  });
  // A block with a row across them (a float across the page, its caption) shows no columns' text.
  const crossed = (block: readonly Row[], strips: ReadonlyArray<[number, number]>) =>
    block.some((row) => row.intervals.some((interval) => crossesGutter(interval, strips)));
  if (grid.length === 0 && found.length > 1)
    grid = findGutters(rows, widths, (strips) => found.filter((block) => !crossed(block, strips)).flat());
  const edges = rows.length > 0 ? textEdges(rows) : ([0, 0] as [number, number]);
  const inherits = (k: number) => {
    if (grid.length === 0 || own[k].length > 0) return false;
    if (crossed(found[k], grid)) return false;
    const besideColumns = [own[k - 1], own[k + 1]].some((strips) => strips === grid);
    if (found[k].length < MIN_GUTTER_ROWS && besideColumns) return true;
    return proseSides(found[k], grid, widths.minGap, edges, INHERIT_SLOT_SHARE).some(Boolean);
  };
  const stripsOf = found.map((_, k) => (inherits(k) ? grid : own[k]));
  // Blocks in a row that share their gutters are one stretch of columns.
  const blocks: Row[][] = [];
  const blockStrips: Array<Array<[number, number]>> = [];
  const sameColumns = (a: ReadonlyArray<[number, number]>, b: ReadonlyArray<[number, number]>) =>
    a.length > 0 && a.length === b.length && a.every(([start, end], k) => start < b[k][1] && b[k][0] < end);
  found.forEach((block, k) => {
    const last = blockStrips.length - 1;
    if (last >= 0 && sameColumns(blockStrips[last], stripsOf[k])) {
      blocks[last].push(...block);
    } else {
      blocks.push([...block]);
      blockStrips.push(stripsOf[k]);
    }
  });
  blocks.forEach((rows, index) => {
    const strips = blockStrips[index];
    const gutters = strips.map(([a, b]) => (a + b) / 2);
    if (gutters.length === 0) {
      addBand(rows[0].y, []);
      return;
    }
    const bottom = index + 1 < blocks.length ? blocks[index + 1][0].y : Infinity;
    const marks = [
      ...rows.map((row) => ({ y: row.y, spans: row.intervals.some((interval) => crossesGutter(interval, strips)) })),
      ...boxes
        .filter((box) => box.y >= rows[0].y && box.y < bottom)
        .map((box) => ({ y: box.y, spans: crossesGutter([box.x, box.x + box.width], strips) }))
        .filter((mark) => mark.spans),
    ].sort((a, b) => a.y - b.y);
    let previous: boolean | null = null;
    for (const mark of marks) {
      if (mark.spans === previous) continue;
      // A spanning band of its own breaks the run of the block's columns.
      if (mark.spans) {
        layout.bandTops.push(mark.y);
        layout.spanning.push(true);
        layout.bandGutters.push([]);
      } else {
        addBand(mark.y, gutters);
      }
      previous = mark.spans;
    }
    for (const middle of gutters) if (!layout.gutters.includes(middle)) layout.gutters.push(middle);
  });
  layout.gutters.sort((a, b) => a - b);
  if (layout.gutters.length === 0) return { gutters: [], bandTops: [], spanning: [], bandGutters: [] };
  return layout;
}

/** The band holding a thing at baseline or top y, and its column within the band. */
export function regionOf(layout: PageLayout, x: number, y: number, width: number): { band: number; column: number } {
  if (layout.bandTops.length === 0) return { band: 0, column: 0 };
  let band = 0;
  while (band + 1 < layout.bandTops.length && layout.bandTops[band + 1] <= y) band++;
  const centre = x + Math.max(width, 0) / 2;
  return { band, column: layout.bandGutters[band].filter((middle) => middle < centre).length };
}

/**
 * The place in the page's order of the region holding a thing at (x, y)
 * of the given width: band by band from the top, and within a
 * multi-column band column by column from the left. 0 on a single-column page.
 */
export function regionRank(layout: PageLayout, x: number, y: number, width: number): number {
  const { band, column } = regionOf(layout, x, y, width);
  let rank = 0;
  for (let b = 0; b < band; b++) rank += layout.bandGutters[b].length + 1;
  return rank + column;
}
