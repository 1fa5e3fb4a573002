// Horizontal rules of a page, found in its drawing operations: thin
// rectangles and horizontal lines, transformed into page space.

import { apply, type OperatorCodes, type OperatorList, walkOperatorList } from "./operator-walk";

export interface HorizontalRule {
  page: number;
  start: [number, number];
  end: [number, number];
  width: number;
}

const SAME_Y = 0.001;

function ruleBetween(page: number, a: [number, number], b: [number, number], width: number): HorizontalRule | null {
  if (Math.abs(a[1] - b[1]) >= SAME_Y) return null;
  const [left, right] = a[0] <= b[0] ? [a, b] : [b, a];
  return { page, start: [left[0], left[1]], end: [right[0], right[1]], width };
}

/**
 * The horizontal rules of page `page`: rectangles lower than `lineMaxWidth`
 * (their bottom edge) and lines whose two ends have the same y, both still
 * level once transformed. A rule's width is the line width in force, 1
 * when none was set.
 */
export function findHorizontalRules(
  list: OperatorList,
  OPS: OperatorCodes,
  page: number,
  { lineMaxWidth = 2 }: { lineMaxWidth?: number } = {},
): HorizontalRule[] {
  const rules: HorizontalRule[] = [];
  walkOperatorList(list, OPS, {
    onPath(steps, { matrix, lineWidth }) {
      const width = lineWidth ?? 1;
      let current: [number, number] | null = null;
      for (const step of steps) {
        if (step.kind === "rectangle") {
          current = [step.x, step.y];
          if (step.height < lineMaxWidth) {
            const rule = ruleBetween(
              page,
              apply(matrix, step.x, step.y),
              apply(matrix, step.x + step.width, step.y),
              width,
            );
            if (rule) rules.push(rule);
          }
        } else if (step.kind === "move") {
          current = [step.x, step.y];
        } else {
          if (current && current[1] === step.y) {
            const rule = ruleBetween(page, apply(matrix, current[0], current[1]), apply(matrix, step.x, step.y), width);
            if (rule) rules.push(rule);
          }
          current = [step.x, step.y];
        }
      }
    },
  });
  return rules;
}

const key2 = (value: number) => value.toFixed(2);

/**
 * The rules as reported: each rule not yet seen (by page, y, ends and width
 * to two decimals) stands for every rule of its page within `yMargin` of
 * its y, from the smallest to the largest x among them, at its own y, with
 * the largest width; their keys count as seen.
 */
export function deduplicateRules(rules: HorizontalRule[], yMargin = 0.5): HorizontalRule[] {
  const keyOf = (rule: HorizontalRule) =>
    [rule.page, key2(rule.start[1]), key2(rule.start[0]), key2(rule.end[0]), key2(rule.width)].join("|");
  const seen = new Set<string>();
  const reported: HorizontalRule[] = [];
  for (const rule of rules) {
    if (seen.has(keyOf(rule))) continue;
    const near = rules.filter(
      (other) => other.page === rule.page && Math.abs(other.start[1] - rule.start[1]) <= yMargin,
    );
    for (const other of near) seen.add(keyOf(other));
    const xs = near.flatMap((other) => [other.start[0], other.end[0]]);
    reported.push({
      page: rule.page,
      start: [Math.min(...xs), rule.start[1]],
      end: [Math.max(...xs), rule.start[1]],
      width: Math.max(...near.map((other) => other.width)),
    });
  }
  return reported;
}
