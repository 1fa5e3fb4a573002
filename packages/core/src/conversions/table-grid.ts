// The grid parser for ruled header bands: the page's vertical and
// horizontal rules rebuilt from its drawing operations, the cells that span
// rows or columns where a rule is missing, and every text item placed in
// its cell; the header band's rows come back as minimally quoted CSV cells.

import { formulaSafeCell } from "./table-csv";
import { apply, type OperatorCodes, type OperatorList, walkOperatorList } from "./operator-walk";

/** A thin box in page space. */
export interface Edge {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A rule at `at` (x of a vertical rule, y of a horizontal one) with its covered intervals. */
export interface GridRule {
  at: number;
  spans: Array<[number, number]>;
}

export interface GridMerge {
  row: number;
  col: number;
  width: number;
  height: number;
}

export interface GridResult {
  /** Cell texts by row (0 at the top) and column (0 at the left). */
  tables: string[][];
  /** Horizontal rules in increasing y, as {y, spans}. */
  horizons: Array<{ y: number; spans: Array<[number, number]> }>;
  width: number;
  height: number;
  merges: Record<string, GridMerge>;
  merge_alias: Record<string, string>;
}

/** The page the parser reads its text from. */
export interface GridPage {
  getTextContent(): Promise<{ items: readonly unknown[] }>;
}

const THIN = 2;
// More cells than this is no header band; the parser refuses the page.
const MAX_CELLS = 250_000;
const JOIN_GAP = 10;
const MATCH = 5;

function transformEdge(matrix: Parameters<typeof apply>[0], edge: Edge): Edge {
  const [x0, y0] = apply(matrix, edge.x, edge.y);
  const [x1, y1] = apply(matrix, edge.x + edge.width, edge.y + edge.height);
  return { x: Math.min(x0, x1), y: Math.min(y0, y1), width: Math.abs(x1 - x0), height: Math.abs(y1 - y0) };
}

/** Thin rectangles and straight lines of every painted path, in page space; an unbalanced restore throws. */
export function collectEdges(list: OperatorList, OPS: OperatorCodes): Edge[] {
  const edges: Edge[] = [];
  walkOperatorList(list, OPS, {
    strictRestore: true,
    onPath(steps, { matrix, lineWidth }) {
      let current: [number, number] | null = null;
      for (const step of steps) {
        if (step.kind === "rectangle") {
          if (Math.min(step.width, step.height) < THIN) edges.push(transformEdge(matrix, step));
          current = [step.x, step.y];
          continue;
        }
        if (step.kind === "line" && current) {
          const [cx, cy]: [number, number] = current;
          const half = (lineWidth ?? 0) / 2;
          if (cx === step.x) {
            const y = Math.min(cy, step.y);
            edges.push(
              transformEdge(matrix, { x: step.x - half, y, width: lineWidth ?? 0, height: Math.abs(step.y - cy) }),
            );
          } else if (cy === step.y) {
            const x = Math.min(cx, step.x);
            edges.push(
              transformEdge(matrix, { x, y: step.y - half, width: Math.abs(step.x - cx), height: lineWidth ?? 0 }),
            );
          }
        }
        current = [step.x, step.y];
      }
    },
  });
  return edges;
}

/** Adds `span` to `spans`, uniting it with every span it overlaps (the union goes last). */
function addSpan(spans: Array<[number, number]>, span: [number, number]): void {
  let [low, high] = span;
  for (let index = spans.length - 1; index >= 0; index -= 1) {
    const [a, b] = spans[index];
    if (a <= high && b >= low) {
      low = Math.min(low, a);
      high = Math.max(high, b);
      spans.splice(index, 1);
    }
  }
  spans.push([low, high]);
}

/**
 * Rules along one axis: `across` is the coordinate that places a rule
 * (x for vertical rules), `along` the one its spans cover.
 */
function buildRules(edges: Edge[], vertical: boolean): GridRule[] {
  const across = (e: Edge) => (vertical ? e.x : e.y);
  const along = (e: Edge) => (vertical ? e.y : e.x);
  const thickness = (e: Edge) => (vertical ? e.width : e.height);
  const length = (e: Edge) => (vertical ? e.height : e.width);
  const sorted = edges.filter((e) => thickness(e) <= THIN).sort((a, b) => across(a) - across(b) || along(a) - along(b));
  const rules: GridRule[] = [];
  let rule: GridRule | null = null;
  let run: [number, number] | null = null;
  const closeRun = () => {
    if (rule && run && run[1] - run[0] > THIN) addSpan(rule.spans, run);
    run = null;
  };
  const closeRule = () => {
    closeRun();
    if (rule && rule.spans.length > 0) rules.push(rule);
  };
  for (const edge of sorted) {
    if (!rule || across(edge) - rule.at > THIN) {
      closeRule();
      rule = { at: across(edge), spans: [] };
    }
    const start = along(edge);
    const end = start + length(edge);
    if (run && start <= run[1] + JOIN_GAP) run[1] = Math.max(run[1], end);
    else {
      closeRun();
      run = [start, end];
    }
  }
  closeRule();
  return rules;
}

/** The first index of `values` within MATCH of `value`, or -1. */
function indexNear(values: readonly number[], value: number): number {
  return values.findIndex((entry) => Math.abs(entry - value) <= MATCH);
}

/** True when some span of `rule` covers the middle of the interval [low, high]. */
function covers(rule: GridRule, low: number, high: number): boolean {
  const middle = (low + high) / 2;
  return rule.spans.some(([a, b]) => a <= middle && middle <= b);
}

/**
 * Chains merges of one column (by rows) or one row (by columns) that touch
 * end to start: sorted along the line, each merge absorbs the next one that
 * starts on its last cell, in one pass.
 */
function chainMerges(merges: GridMerge[], byRows: boolean): GridMerge[] {
  const line = (merge: GridMerge) => (byRows ? merge.col : merge.row);
  const start = (merge: GridMerge) => (byRows ? merge.row : merge.col);
  const size = (merge: GridMerge) => (byRows ? merge.height : merge.width);
  const sorted = [...merges].sort((a, b) => line(a) - line(b) || start(a) - start(b));
  const chained: GridMerge[] = [];
  for (const merge of sorted) {
    const last = chained[chained.length - 1];
    if (last && line(last) === line(merge) && start(last) + size(last) - 1 === start(merge)) {
      if (byRows) last.height += merge.height - 1;
      else last.width += merge.width - 1;
    } else {
      chained.push({ ...merge });
    }
  }
  return chained;
}

const cellKey = (row: number, col: number) => `${row}-${col}`;

/**
 * Reads the ruled grid of a page from (a copy of) its operator list and its
 * text content. Throws when the list restores a state it never saved or
 * its ruling makes more than 250,000 cells.
 */
export async function fallbackParseTable(
  operatorList: OperatorList,
  page: GridPage,
  OPS: OperatorCodes,
): Promise<GridResult> {
  const copy = { fnArray: Array.from(operatorList.fnArray), argsArray: Array.from(operatorList.argsArray) };
  const edges = collectEdges(copy, OPS);
  const verticals = buildRules(edges, true);
  const horizontals = buildRules(edges, false);
  const xs = verticals.map((rule) => rule.at);
  const horizons = horizontals.map((rule) => ({ y: rule.at, spans: rule.spans }));
  if (verticals.length < 2 || horizons.length === 0) {
    return { tables: [], horizons, width: 0, height: 0, merges: {}, merge_alias: {} };
  }
  const ymax = Math.max(...verticals.flatMap((rule) => rule.spans.map(([, high]) => high)));
  const ymin = Math.min(...verticals.flatMap((rule) => rule.spans.map(([low]) => low)));
  const descending = horizons.map(({ y }) => y).sort((a, b) => b - a);
  if (indexNear(descending, ymin) < 0) horizons.unshift({ y: ymin, spans: [] });
  if (indexNear(descending, ymax) < 0) horizons.push({ y: ymax, spans: [] });
  const rowCount = horizons.length - 1;
  const colCount = xs.length - 1;
  if (rowCount * colCount > MAX_CELLS) {
    throw new Error(
      `The page's ruling makes ${rowCount} x ${colCount} cells, more than ${MAX_CELLS} can be read as a grid.`,
    );
  }
  // Row r lies between rule (rowCount - r - 1) and rule (rowCount - r) in increasing order.
  const rowBand = (r: number): [number, number] => [horizons[rowCount - r - 1].y, horizons[rowCount - r].y];

  // Two-row merges: a column not covered by the rule between rows r and r + 1.
  const rowMerges: GridMerge[] = [];
  for (let r = 0; r < rowCount - 1; r += 1) {
    const rule = horizontals.find((candidate) => candidate.at === horizons[rowCount - r - 1].y);
    if (!rule) continue;
    for (let c = 0; c < colCount; c += 1) {
      if (!covers(rule, xs[c], xs[c + 1])) rowMerges.push({ row: r, col: c, width: 1, height: 2 });
    }
  }
  // Two-column merges: a row not covered by the rule between columns c and c + 1.
  const colMerges: GridMerge[] = [];
  for (let c = 0; c < colCount - 1; c += 1) {
    for (let r = 0; r < rowCount; r += 1) {
      const [low, high] = rowBand(r);
      if (!covers(verticals[c + 1], low, high)) colMerges.push({ row: r, col: c, width: 2, height: 1 });
    }
  }
  const merges = combineMerges(chainMerges(rowMerges, true), chainMerges(colMerges, false));
  const aliases: Record<string, string> = {};
  for (const merge of Object.values(merges)) {
    for (let r = merge.row; r < merge.row + merge.height; r += 1) {
      for (let c = merge.col; c < merge.col + merge.width; c += 1) {
        if (r !== merge.row || c !== merge.col) aliases[cellKey(r, c)] = cellKey(merge.row, merge.col);
      }
    }
  }

  const tables = Array.from({ length: rowCount }, () => Array.from({ length: colCount }, () => ""));
  const lastY = new Map<string, number>();
  const { items } = await page.getTextContent();
  for (const candidate of items) {
    const item = candidate as { str?: unknown; transform?: ArrayLike<number> };
    if (typeof item?.str !== "string" || !item.transform) continue;
    const x = Number(item.transform[4]);
    const y = Number(item.transform[5]);
    const col = xs.findIndex((left, c) => c < colCount && left <= x && x < xs[c + 1]);
    const band = horizons.findIndex((rule, i) => i < rowCount && rule.y <= y && y < horizons[i + 1].y);
    if (col < 0 || band < 0) continue;
    let key = cellKey(rowCount - band - 1, col);
    key = aliases[key] ?? key;
    const [row, column] = key.split("-").map(Number);
    const previous = lastY.get(key);
    if (previous !== undefined && Math.abs(previous - y) > MATCH) tables[row][column] += "\n";
    tables[row][column] += item.str;
    lastY.set(key, y);
  }
  return { tables, horizons, width: colCount, height: rowCount, merges, merge_alias: aliases };
}

/** Two-row and two-column merges combined; merges inside another's area dropped. */
function combineMerges(rowMerges: GridMerge[], colMerges: GridMerge[]): Record<string, GridMerge> {
  const merges: Record<string, GridMerge> = {};
  for (const merge of rowMerges) merges[cellKey(merge.row, merge.col)] = { ...merge };
  for (const merge of colMerges) {
    const key = cellKey(merge.row, merge.col);
    if (merges[key]) merges[key].width = merge.width;
    else merges[key] = { ...merge };
  }
  const inside = (inner: GridMerge, outer: GridMerge) =>
    inner !== outer &&
    inner.row >= outer.row &&
    inner.row < outer.row + outer.height &&
    inner.col >= outer.col &&
    inner.col < outer.col + outer.width &&
    !(inner.row === outer.row && inner.col === outer.col);
  const all = Object.values(merges);
  for (const [key, merge] of Object.entries(merges)) {
    if (all.some((outer) => inside(merge, outer))) delete merges[key];
  }
  return merges;
}

/**
 * A cell written bare, or quoted with inner quotes doubled when it holds a
 * quote, comma or line feed; a cell a spreadsheet would evaluate gets its
 * single-quote prefix first (formulaSafeCell).
 */
export function minimalCsvCell(value: string): string {
  const cell = formulaSafeCell(value);
  return /[",\n]/.test(cell) ? `"${cell.replace(/"/g, '""')}"` : cell;
}

/**
 * The header band's CSV rows: the grid rows from the top down to the row
 * holding `headerY`, without rows spanning the whole grid, columns empty in
 * every taken row or rows empty in every kept column. Null when there is no
 * grid or the header lies below it; an empty list when it lies above.
 */
export function generateFallbackCSV(result: GridResult | null | undefined, headerY: number): string[][] | null {
  if (!result || result.height === 0 || result.tables.length === 0) return null;
  const { height, horizons } = result;
  let k = -1;
  for (let band = 0; band <= height; band += 1) {
    const low = horizons[height - band]?.y;
    const high = band === 0 ? Infinity : horizons[height - band + 1]?.y;
    if (low === undefined || high === undefined) continue;
    if (low <= headerY && headerY < high) {
      k = band;
      break;
    }
  }
  if (k < 0) return null;
  const cellText = (row: number, col: number) =>
    result.merge_alias[cellKey(row, col)] ? "" : (result.tables[row]?.[col] ?? "");
  const rows: number[] = [];
  for (let row = 0; row < k; row += 1) {
    if (result.merges[cellKey(row, 0)]?.width === result.width) continue;
    rows.push(row);
  }
  const columns = Array.from({ length: result.width }, (_, col) => col).filter((col) =>
    rows.some((row) => cellText(row, col).trim() !== ""),
  );
  return rows
    .map((row) => columns.map((col) => minimalCsvCell(cellText(row, col))))
    .filter((cells) => cells.some((cell) => cell !== ""));
}
