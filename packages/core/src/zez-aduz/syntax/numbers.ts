// The number writer for operands the engines add or change.

const WRITTEN_DECIMALS = 6;
const ZERO_THRESHOLD = 0.000001;

/** Cuts trailing fraction zeros and a bare trailing point ("1.500" → "1.5", "2." → "2"). */
export function trimFractionZeros(text: string): string {
  if (!text.includes(".")) return text;
  return text.replace(/0+$/, "").replace(/\.$/, "");
}

/**
 * Operand text for a number: six decimals at most, trailing zeros cut,
 * never "-0" or an exponent. Non-finite values and magnitudes below
 * 0.000001 are written "0".
 */
export function formatPdfNumber(value: number): string {
  if (!Number.isFinite(value) || Math.abs(value) < ZERO_THRESHOLD) return "0";
  const fixed = value.toFixed(WRITTEN_DECIMALS);
  // toFixed falls back to exponent notation from 1e21 on, which PDF cannot read.
  const text = fixed.includes("e") ? BigInt(Math.trunc(value)).toString() : trimFractionZeros(fixed);
  return text === "-0" || text === "" ? "0" : text;
}
