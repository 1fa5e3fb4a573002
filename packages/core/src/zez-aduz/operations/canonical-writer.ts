// Canonical re-serialisation of content streams, for the optimizer: one
// space between tokens, numbers in their shortest form, optional rounding of
// the numeric operands of chosen operators.

import { latin1StringToBytes, toContentSource } from "../syntax/latin1";
import { trimFractionZeros } from "../syntax/numbers";
import { type ContentStreamOperation, parseContentStreamOperations } from "./operations";
import { type ContentStreamToken, ContentStreamTokenStore, tokenizeContentStreamToStore } from "../syntax/tokenizer";

const SMALL_MAGNITUDE_DECIMALS = 16;
const LARGE_MAGNITUDE_DECIMALS = 12;
const TOKEN_SEPARATOR = " ";
const INLINE_DATA_SEPARATOR = "\n";

export interface CanonicalNumberOptions {
  /** Round numbers written with more fraction digits than this (0 or more). */
  maxDecimalPlaces?: number;
}

export interface NumericRoundingOptions extends CanonicalNumberOptions {
  /** The parsed operations of `input`; parsed when absent. */
  operations?: readonly ContentStreamOperation[];
  /** The operators whose number operands are rewritten. */
  operators?: Iterable<string>;
}

function fractionDigitCount(raw: string): number {
  const point = raw.indexOf(".");
  return point < 0 ? 0 : raw.length - point - 1;
}

function roundToPlaces(value: number, places: number): number {
  const rounded = Number(value.toFixed(places));
  return Object.is(rounded, -0) ? 0 : rounded;
}

/** Shortest round-trip text in fixed notation, or null when none exists. */
function shortestFixedText(value: number): string | null {
  const shortest = String(value);
  if (!/e/i.test(shortest)) return shortest;
  const decimals = Math.abs(value) < 1 ? SMALL_MAGNITUDE_DECIMALS : LARGE_MAGNITUDE_DECIMALS;
  const fixed = value.toFixed(decimals);
  if (/e/i.test(fixed)) return null;
  const trimmed = trimFractionZeros(fixed);
  return trimmed === "-" || trimmed === "" ? "0" : trimmed;
}

/**
 * The canonical text of a "number" token: rounded when it has more fraction
 * digits than `maxDecimalPlaces`, then the shortest decimal that reads back
 * to the same double, without a leading zero ("0.500" → ".5", "-0.25" →
 * "-.25", "3.000" → "3"). Tokens that are not finite numbers, and values
 * that fixed notation cannot write, keep their raw text.
 */
export function serializeCanonicalPdfNumberToken(token: ContentStreamToken,
  options: CanonicalNumberOptions = {}): string {
  let value = token.value;
  if (typeof value !== "number" || !Number.isFinite(value)) return token.raw;
  const places = options.maxDecimalPlaces;
  if (places !== undefined && places >= 0 && fractionDigitCount(token.raw) > places) {
    value = roundToPlaces(value, places);
  }
  const text = shortestFixedText(value);
  if (text === null) return token.raw;
  const trimmed = trimFractionZeros(text);
  if (trimmed === "-0") return "0";
  if (trimmed.startsWith("0.")) return trimmed.slice(1);
  if (trimmed.startsWith("-0.")) return `-${trimmed.slice(2)}`;
  return trimmed;
}

/**
 * The canonical form of a content stream as Latin-1 bytes: tokens in order
 * joined by one space (a line feed on either side of inline image data),
 * numbers canonical, comments and stray delimiters gone. Null when the
 * stream has no tokens. `input` may be the stream's token store, when the
 * caller has tokenized it already.
 */
export function canonicalizePdfContentStream(input: Uint8Array | string | ContentStreamTokenStore,
  options: CanonicalNumberOptions = {}): Uint8Array | null {
  const tokens = input instanceof ContentStreamTokenStore ? input : tokenizeContentStreamToStore(input);
  if (tokens.count === 0) return null;
  const parts: string[] = [];
  for (let index = 0; index < tokens.count; index += 1) {
    const kind = tokens.kindOf(index);
    if (index > 0) {
      const nextToData = kind === "inlineImageData" || tokens.kindOf(index - 1) === "inlineImageData";
      parts.push(nextToData ? INLINE_DATA_SEPARATOR : TOKEN_SEPARATOR);
    }
    parts.push(kind === "number" ? serializeCanonicalPdfNumberToken(tokens.token(index), options) : tokens.rawOf(index));
  }
  return latin1StringToBytes(parts.join(""));
}

/**
 * Rewrites only the number operands of the given operators in canonical
 * (optionally rounded) form, splicing them into the unedited source; every
 * other byte is kept. Null when there are no operations, no operators, or
 * nothing changes; otherwise the edited stream as Latin-1 bytes.
 */
export function roundPdfContentNumericOperators(input: Uint8Array | string,
  options: NumericRoundingOptions = {}): Uint8Array | null {
  const source = toContentSource(input);
  const operations = options.operations ?? parseContentStreamOperations(source);
  const operators = new Set(options.operators ?? []);
  if (operations.length === 0 || operators.size === 0) return null;
  const replacements: { start: number; end: number; text: string }[] = [];
  for (const operation of operations) {
    if (!operators.has(operation.operator)) continue;
    for (const operand of operation.operands) {
      if (operand.kind !== "number") continue;
      const text = serializeCanonicalPdfNumberToken(operand, options);
      if (text !== operand.raw) replacements.push({ start: operand.start, end: operand.end, text });
    }
  }
  if (replacements.length === 0) return null;
  // Operands never overlap, so one forward splice equals applying the
  // replacements from the highest offset down, without quadratic copying.
  replacements.sort((left, right) => left.start - right.start);
  const parts: string[] = [];
  let position = 0;
  for (const { start, end, text } of replacements) {
    parts.push(source.slice(position, start), text);
    position = end;
  }
  parts.push(source.slice(position));
  return latin1StringToBytes(parts.join(""));
}
