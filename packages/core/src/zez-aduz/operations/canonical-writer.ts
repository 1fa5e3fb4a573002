// Canonical re-serialisation of content streams, for the optimizer: one
// space between tokens, numbers in their shortest form, optional rounding of
// the numeric operands of chosen operators.

import { latin1StringToBytes, toContentSource } from "../syntax/latin1";
import { trimFractionZeros } from "../syntax/numbers";
import type { ContentStreamOperation } from "./operations";
import { type ContentStreamOperationList, parseContentStreamOperationList } from "./operation-list";
import { operatorCodeAt } from "../syntax/operators";
import { type ContentCharCodes, KIND_INLINE_IMAGE_DATA, KIND_NUMBER } from "../syntax/token-store";
import { type ContentStreamToken, ContentStreamTokenStore, tokenizeContentStreamToStore } from "../syntax/tokenizer";

const SMALL_MAGNITUDE_DECIMALS = 16;
const LARGE_MAGNITUDE_DECIMALS = 12;

export interface CanonicalNumberOptions {
  /** Round numbers written with more fraction digits than this (0 or more). */
  maxDecimalPlaces?: number;
}

export interface NumericRoundingOptions extends CanonicalNumberOptions {
  /** The parsed operations of `input`; parsed when absent. */
  operations?: readonly ContentStreamOperation[];
  /** The parsed operations of `input` as a list over its token store; read instead of parsing when given. */
  operationList?: ContentStreamOperationList;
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
export function serializeCanonicalPdfNumberToken(
  token: ContentStreamToken,
  options: CanonicalNumberOptions = {},
): string {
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

// Digits a number may have for its own text to be the shortest that reads
// back to its value: any decimal of up to 15 digits survives the trip to a
// double and back.
const ROUND_TRIP_DIGITS = 15;
// Below 10^-6 the shortest text of a value has an exponent, which the
// number writer replaces with fixed notation.
const MAX_LEADING_FRACTION_ZEROS = 5;
const CODE_MINUS = 0x2d;
const CODE_PERIOD = 0x2e;
const CODE_ZERO = 0x30;
const CODE_NINE = 0x39;
const CODE_SPACE = 0x20;
const CODE_LINE_FEED = 0x0a;
const BYTE_MASK = 0xff;
const NOT_PLAIN = -1;
// Tokens longer than this are copied with one call; shorter ones byte by
// byte, which costs less than the view a call needs.
const SHORT_COPY = 512;

/**
 * Where the canonical text of a number token written `codes[start, end)`
 * begins within it, when that text is the written one from there on:
 * an optional minus, digits without a leading zero (or a lone "0"), and
 * a fraction without trailing zeros, at most 15 digits, not below 10^-6;
 * a fraction after "0" or nothing starts at its point ("0.5" → ".5").
 * `NOT_PLAIN` for every other spelling, which the number writer handles.
 */
function plainNumberStart(
  codes: ContentCharCodes,
  start: number,
  end: number,
  maxDecimalPlaces: number | undefined,
): number {
  let index = start;
  const negative = codes[index] === CODE_MINUS;
  if (negative) index += 1;
  const integerStart = index;
  while (index < end && codes[index] >= CODE_ZERO && codes[index] <= CODE_NINE) index += 1;
  const integerDigits = index - integerStart;
  if (index === end) {
    // An integer: "0" alone, or digits that do not start with 0.
    if (integerDigits === 0 || integerDigits > ROUND_TRIP_DIGITS) return NOT_PLAIN;
    if (codes[integerStart] === CODE_ZERO) return integerDigits === 1 && !negative ? start : NOT_PLAIN;
    return start;
  }
  if (codes[index] !== CODE_PERIOD) return NOT_PLAIN;
  const fractionDigits = end - index - 1;
  if (fractionDigits === 0 || codes[end - 1] === CODE_ZERO) return NOT_PLAIN;
  if (integerDigits + fractionDigits > ROUND_TRIP_DIGITS) return NOT_PLAIN;
  if (maxDecimalPlaces !== undefined && maxDecimalPlaces >= 0 && fractionDigits > maxDecimalPlaces) return NOT_PLAIN;
  const bareFraction = integerDigits === 0 || (integerDigits === 1 && codes[integerStart] === CODE_ZERO);
  if (!bareFraction) return codes[integerStart] === CODE_ZERO ? NOT_PLAIN : start;
  let zeros = 0;
  while (codes[index + 1 + zeros] === CODE_ZERO) zeros += 1;
  if (zeros > MAX_LEADING_FRACTION_ZEROS) return NOT_PLAIN;
  // The sign stays in front of the point: "-0.25" → "-.25".
  return negative ? NOT_PLAIN : index;
}

/** Latin-1 bytes written into one buffer that grows as needed. */
class ByteBuffer {
  length = 0;
  private bytes: Uint8Array;

  constructor(capacity: number) {
    this.bytes = new Uint8Array(capacity);
  }

  private reserve(extra: number): void {
    if (this.length + extra <= this.bytes.length) return;
    const larger = new Uint8Array(Math.max(this.bytes.length * 2, this.length + extra));
    larger.set(this.bytes.subarray(0, this.length));
    this.bytes = larger;
  }

  byte(code: number): void {
    this.reserve(1);
    this.bytes[this.length++] = code;
  }

  text(text: string): void {
    this.reserve(text.length);
    const bytes = this.bytes;
    let at = this.length;
    for (let index = 0; index < text.length; index += 1) bytes[at++] = text.charCodeAt(index) & BYTE_MASK;
    this.length = at;
  }

  /** Copies `codes[start, end)`, each code masked to 8 bits. */
  codes(codes: ContentCharCodes, start: number, end: number): void {
    this.reserve(end - start);
    const bytes = this.bytes;
    if (codes instanceof Uint8Array && end - start > SHORT_COPY) {
      bytes.set(codes.subarray(start, end), this.length);
      this.length += end - start;
      return;
    }
    let at = this.length;
    for (let index = start; index < end; index += 1) bytes[at++] = codes[index] & BYTE_MASK;
    this.length = at;
  }

  /** The bytes written: a view when they fill most of the buffer, else a copy that lets the buffer go. */
  finish(): Uint8Array {
    return this.length * 2 >= this.bytes.length
      ? this.bytes.subarray(0, this.length)
      : this.bytes.slice(0, this.length);
  }
}

/**
 * The canonical form of a content stream as Latin-1 bytes: tokens in order
 * joined by one space (a line feed on either side of inline image data),
 * numbers canonical, comments and stray delimiters gone. Null when the
 * stream has no tokens. `input` may be the stream's token store, when the
 * caller has tokenized it already.
 */
export function canonicalizePdfContentStream(
  input: Uint8Array | string | ContentStreamTokenStore,
  options: CanonicalNumberOptions = {},
): Uint8Array | null {
  const tokens = input instanceof ContentStreamTokenStore ? input : tokenizeContentStreamToStore(input);
  if (tokens.count === 0) return null;
  const { codes } = tokens;
  // Canonical text is at most the tokens and one separator each.
  const out = new ByteBuffer(codes.length + tokens.count);
  let previousKind = -1;
  for (let index = 0; index < tokens.count; index += 1) {
    const kind = tokens.kindCodeOf(index);
    if (index > 0)
      out.byte(
        kind === KIND_INLINE_IMAGE_DATA || previousKind === KIND_INLINE_IMAGE_DATA ? CODE_LINE_FEED : CODE_SPACE,
      );
    previousKind = kind;
    const start = tokens.startOf(index);
    const end = tokens.endOf(index);
    if (kind !== KIND_NUMBER) {
      out.codes(codes, start, end);
      continue;
    }
    const plainStart = plainNumberStart(codes, start, end, options.maxDecimalPlaces);
    if (plainStart === NOT_PLAIN) out.text(serializeCanonicalPdfNumberToken(tokens.token(index), options));
    else out.codes(codes, plainStart, end);
  }
  return out.finish();
}

function operatorCodesOf(words: ReadonlySet<string>): ReadonlySet<number> {
  return new Set([...words].map((word) => operatorCodeAt(word, 0, word.length)));
}

// The roundings of the number operands of the chosen operators, read from
// the token store; a record is made only for a number that may change.
function collectListRoundings(
  list: ContentStreamOperationList,
  codes: ReadonlySet<number>,
  options: CanonicalNumberOptions,
  replacements: { start: number; end: number; text: string }[],
): void {
  const { tokens } = list;
  for (let index = 0; index < list.count; index += 1) {
    if (!codes.has(list.operatorCodeOf(index))) continue;
    const last = list.operatorTokenOf(index);
    for (let token = list.firstOperandOf(index); token < last; token += 1) {
      if (tokens.kindCodeOf(token) !== KIND_NUMBER) continue;
      const record = tokens.token(token);
      const text = serializeCanonicalPdfNumberToken(record, options);
      if (text !== record.raw) replacements.push({ start: record.start, end: record.end, text });
    }
  }
}

/**
 * Rewrites only the number operands of the given operators in canonical
 * (optionally rounded) form, splicing them into the unedited source; every
 * other byte is kept. Null when there are no operations, no operators, or
 * nothing changes; otherwise the edited stream as Latin-1 bytes.
 */
export function roundPdfContentNumericOperators(
  input: Uint8Array | string,
  options: NumericRoundingOptions = {},
): Uint8Array | null {
  const source = toContentSource(input);
  const operators = new Set(options.operators ?? []);
  const replacements: { start: number; end: number; text: string }[] = [];
  if (options.operations) {
    if (options.operations.length === 0 || operators.size === 0) return null;
    for (const operation of options.operations) {
      if (!operators.has(operation.operator)) continue;
      for (const operand of operation.operands) {
        if (operand.kind !== "number") continue;
        const text = serializeCanonicalPdfNumberToken(operand, options);
        if (text !== operand.raw) replacements.push({ start: operand.start, end: operand.end, text });
      }
    }
  } else {
    const list = options.operationList ?? parseContentStreamOperationList(source);
    if (list.count === 0 || operators.size === 0) return null;
    collectListRoundings(list, operatorCodesOf(operators), options, replacements);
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
