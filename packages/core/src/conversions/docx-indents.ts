// Paragraph starts that leave no white space above them: typeset text
// marks a new paragraph by indenting its first line, and a paragraph that
// runs off the foot of a column goes on at the top of the next one without
// an indent. Works on the lines of one page region after another, in
// reading order. Coordinates are PDF points, origin top left.

/** What the rules read of a piece of a line. */
export interface IndentPiece {
  x: number;
  y: number;
  width: number;
  pageIndex: number;
  region?: number;
}

/** What the rules read of a line, and what they mark on it. */
export interface IndentLine {
  pieces: IndentPiece[];
  size: number;
  bold: boolean;
  text: string;
  heading: boolean;
  /** Its first line indent opens a paragraph. */
  indented?: boolean;
  /** It goes on with the paragraph that ended the region before it (the previous column). */
  carries?: boolean;
}

// A first-line indent is this many font sizes at least, and at most this many.
const MIN_INDENT_EM = 0.5;
const MAX_INDENT_EM = 4;
// Lines start within this many points of the region's left edge ...
const EDGE = 1;
// ... at least this many of them, and at least this share of the region's lines.
const MIN_EDGE_LINES = 3;
const EDGE_SHARE = 0.5;
// A line that ends within this many font sizes of the region's right edge is full.
const FULL_LINE_EM = 1;
const LIST_MARKER = /^(?:[\u2022\u2023\u25E6\u2043\u2212\u2013\u2014-]|\d+[.)]|[ivx]+[.)]|[a-z][.)])\s/i;

interface Edges {
  left: number;
  right: number;
}

const start = (line: IndentLine) => line.pieces[0].x;
const end = (line: IndentLine) => Math.max(...line.pieces.map((piece) => piece.x + Math.max(piece.width, 0)));
const key = (line: IndentLine) => `${line.pieces[0].pageIndex}|${line.pieces[0].region ?? 0}`;

/** The left edge most of a region's lines start at, and the right edge of those lines; null without one. */
function edgesOf(lines: readonly IndentLine[]): Edges | null {
  const counts = new Map<number, number>();
  for (const line of lines) {
    const x = Math.round(start(line));
    counts.set(x, (counts.get(x) ?? 0) + 1);
  }
  let best = 0;
  let bestCount = 0;
  for (const x of counts.keys()) {
    const near = (counts.get(x - 1) ?? 0) + (counts.get(x) ?? 0) + (counts.get(x + 1) ?? 0);
    if (near > bestCount) [best, bestCount] = [x, near];
  }
  const atEdge = lines.filter((line) => Math.abs(start(line) - best) <= EDGE + 0.5);
  if (atEdge.length < MIN_EDGE_LINES || atEdge.length < EDGE_SHARE * lines.length) return null;
  return { left: Math.min(...atEdge.map(start)), right: Math.max(...atEdge.map(end)) };
}

function groupsOf(lines: readonly IndentLine[]): IndentLine[][] {
  const groups: IndentLine[][] = [];
  for (const line of lines) {
    const group = groups[groups.length - 1];
    if (group && key(group[0]) === key(line)) group.push(line);
    else groups.push([line]);
  }
  return groups;
}

function markIndents(group: readonly IndentLine[], edges: Edges): void {
  group.forEach((line, k) => {
    const indent = start(line) - edges.left;
    line.indented = false;
    if (k === 0 || line.heading || indent < MIN_INDENT_EM * line.size || indent > MAX_INDENT_EM * line.size) return;
    // The lines after a list marker hang under its text: they open nothing.
    const above = group[k - 1];
    if (LIST_MARKER.test(above.text)) return;
    // Lines of a block set in from the edge (a quotation) are one paragraph.
    if (Math.abs(start(above) - start(line)) <= EDGE) return;
    line.indented = true;
  });
}

/**
 * Marks on each line whether its indent opens a paragraph, and on the
 * first line of a column whether it carries on the paragraph that the
 * column before it (on the same page, reaching lower) ended with a full
 * line. Regions without a clear left edge (centred text, a table) are
 * left unmarked.
 */
export function markParagraphStarts(lines: readonly IndentLine[]): void {
  let previous: { group: IndentLine[]; edges: Edges | null } | null = null;
  for (const group of groupsOf(lines)) {
    const edges = edgesOf(group);
    if (edges) markIndents(group, edges);
    if (previous?.edges && edges && previous.group[0].pieces[0].pageIndex === group[0].pieces[0].pageIndex) {
      const last = previous.group[previous.group.length - 1];
      const first = group[0];
      const full = end(last) >= previous.edges.right - FULL_LINE_EM * last.size;
      const atEdge = Math.abs(start(first) - edges.left) <= EDGE;
      // The next column goes back up the page; a band below the columns does not carry their text.
      const nextColumn = first.pieces[0].y < last.pieces[0].y && start(first) > start(last);
      if (
        full &&
        atEdge &&
        nextColumn &&
        !last.heading &&
        !first.heading &&
        Math.abs(first.size - last.size) < 0.5 &&
        first.bold === last.bold
      )
        first.carries = true;
    }
    previous = { group, edges };
  }
}
