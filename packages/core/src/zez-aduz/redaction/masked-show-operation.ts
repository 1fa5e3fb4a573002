// A show operation rebuilt without its covered glyphs: their bytes leave
// the file, and TJ gaps as wide as their advances keep every remaining
// glyph, and the text after the operation, where it was.

import type { ContentStreamOperation } from "../operations/operations";
import { decodePdfContentStringTokenBytes } from "../operations/string-tokens";
import { trimFractionZeros } from "../syntax/numbers";
import { writePdfHexString } from "../edit/string-writers";
import type { GlyphBox } from "./glyph-layout";

const MIN_GAP = 0.000001;
const GAP_DECIMALS = 4;

/** A gap as a TJ number: an integer as it is, otherwise four decimals at most. */
function formatGap(gap: number): string {
  const text = Number.isInteger(gap) ? String(gap) : trimFractionZeros(gap.toFixed(GAP_DECIMALS));
  return text === "-0" ? "0" : text;
}

function groupByOperand(glyphs: readonly GlyphBox[]): Map<number, number[]> {
  const byOperand = new Map<number, number[]>();
  glyphs.forEach((glyph, index) => {
    const list = byOperand.get(glyph.operandIndex) ?? [];
    list.push(index);
    byOperand.set(glyph.operandIndex, list);
  });
  return byOperand;
}

/** The TJ array's parts without the removed glyphs; undefined when a removed glyph has no advance. */
function maskedParts(
  operation: ContentStreamOperation,
  glyphs: readonly GlyphBox[],
  removedIndexes: ReadonlySet<number>,
): string[] | undefined {
  const byOperand = groupByOperand(glyphs);
  const parts: string[] = [];
  // The hex digits of the kept bytes since the last gap.
  let run = "";
  let gap = 0;
  const endRun = (): void => {
    if (run.length > 0) parts.push(`<${run}>`);
    run = "";
  };
  // Read once: an operation view may make its operand records again on each read.
  const { operands } = operation;
  for (let operandIndex = 0; operandIndex < operands.length; operandIndex += 1) {
    const operand = operands[operandIndex];
    if (operation.operator === "TJ" && operand.kind === "number" && typeof operand.value === "number") {
      endRun();
      gap += operand.value;
      continue;
    }
    const indexes = byOperand.get(operandIndex);
    if (!indexes) continue;
    const bytes = decodePdfContentStringTokenBytes(operand);
    if (!bytes) return undefined;
    for (const index of indexes) {
      const glyph = glyphs[index];
      if (removedIndexes.has(index)) {
        if (!Number.isFinite(glyph.advanceTj)) return undefined;
        endRun();
        gap -= glyph.advanceTj;
        continue;
      }
      if (Math.abs(gap) > MIN_GAP) parts.push(formatGap(gap));
      gap = 0;
      run += writePdfHexString(bytes.subarray(glyph.byteStart, glyph.byteEnd)).slice(1, -1);
    }
  }
  endRun();
  if (Math.abs(gap) > MIN_GAP) parts.push(formatGap(gap));
  return parts;
}

/**
 * The source text that replaces a Tj, TJ, ' or " whose glyphs (as laid out
 * from `operation`) at `removedIndexes` are taken out: one TJ of hex runs
 * of the kept bytes and gaps for the removed advances and the operation's
 * own numbers. A single quote keeps its line move as "T*", a double quote
 * its spacing operands as written with Tw, Tc and T*. Undefined for another
 * operator or when a removed glyph has no finite advance (a zero font
 * size).
 */
export function buildMaskedShowOperationSource(
  decodedSource: string,
  operation: ContentStreamOperation,
  glyphs: readonly GlyphBox[],
  removedIndexes: ReadonlySet<number>,
): string | undefined {
  const { operator, operands } = operation;
  if (operator !== "Tj" && operator !== "TJ" && operator !== "'" && operator !== '"') return undefined;
  const parts = maskedParts(operation, glyphs, removedIndexes);
  if (!parts) return undefined;
  const array = `[${parts.join(" ")}] TJ`;
  if (operator === "'") return `T* ${array}`;
  if (operator === '"') {
    if (operands.length < 2) return undefined;
    const raw = (index: number): string => decodedSource.slice(operands[index].start, operands[index].end);
    return `${raw(0)} Tw ${raw(1)} Tc T* ${array}`;
  }
  return array;
}
