// How far the end of a text line may move right before it passes the right
// end of its block: the right edge of the other lines near it that share
// its horizontal extent (a justified paragraph's lines all end there).

import type { AlignedTextGroup, PageAlignment } from "../text/page-alignment";
import { groupSharesLineWithPrevious } from "./occurrence-plan";

interface TextLine {
  groups: number[];
  start: number;
  end: number;
  y: number;
  fontSize: number;
}

// Lines this many font sizes above or below count as the same block.
const BLOCK_REACH = 6;
// Two lines share a block when they overlap by this share of the shorter one.
const MIN_OVERLAP = 0.5;
const HORIZONTAL = 0.01;

function linesOf(groups: readonly AlignedTextGroup[]): TextLine[] {
  const lines: TextLine[] = [];
  groups.forEach((group, index) => {
    const last = lines[lines.length - 1];
    if (last && groupSharesLineWithPrevious(groups, index)) {
      last.groups.push(index);
      last.start = Math.min(last.start, group.x);
      last.end = Math.max(last.end, group.endX);
      last.fontSize = Math.max(last.fontSize, group.fontSize);
      return;
    }
    lines.push({ groups: [index], start: group.x, end: group.endX, y: group.y, fontSize: group.fontSize });
  });
  return lines;
}

/**
 * The room (page units) the line of group `groupIndex` has before its end
 * passes its block's right end, 0 when it already reaches it; Infinity when
 * the line is not horizontal or no other line of a block stands near it.
 */
export function lineRoomAfter(alignment: PageAlignment, groupIndex: number): number {
  const group = alignment.groups[groupIndex];
  if (!group || Math.abs(group.directionY) > HORIZONTAL || group.directionX <= 0) return Number.POSITIVE_INFINITY;
  const lines = linesOf(alignment.groups);
  const line = lines.find((candidate) => candidate.groups.includes(groupIndex));
  if (!line) return Number.POSITIVE_INFINITY;
  let right = Number.NEGATIVE_INFINITY;
  for (const other of lines) {
    if (other === line || Math.abs(other.y - line.y) > BLOCK_REACH * line.fontSize) continue;
    const overlap = Math.min(other.end, line.end) - Math.max(other.start, line.start);
    const shorter = Math.min(other.end - other.start, line.end - line.start);
    if (shorter > 0 && overlap >= MIN_OVERLAP * shorter) right = Math.max(right, other.end);
  }
  return Number.isFinite(right) ? Math.max(0, right - line.end) : Number.POSITIVE_INFINITY;
}
