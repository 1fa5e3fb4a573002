// The tokens of one content stream in typed arrays: a kind byte, start and
// end offsets and a number per token, about 17 bytes each instead of an
// object of some 80. A token's `raw` and `value` text is cut from the
// source (for a large stream, from the codes while no caller has asked for
// the source) when it is read; callers read by index and keep nothing. The
// store holds the stream as character codes (its decoded bytes, as they
// are); the source text is made from them only when some caller asks.

import { latin1BytesToString } from "./latin1";
import { operatorWord } from "./operators";

/** A stream's characters: its bytes, or the codes of a source text with characters above 255. */
export type ContentCharCodes = Uint8Array | Uint16Array;

export type ContentStreamTokenKind =
  | "name"
  | "literalString"
  | "hexString"
  | "dictStart"
  | "dictEnd"
  | "arrayStart"
  | "arrayEnd"
  | "word"
  | "number"
  | "inlineImageData";

/**
 * One lexical token. `raw` is always `source.slice(start, end)`. `value` is
 * the name as written (no #xx decoding), the body of a string, the parsed
 * number, or the raw text of a word or inline image data; delimiter tokens
 * have none.
 */
export interface ContentStreamToken {
  kind: ContentStreamTokenKind;
  raw: string;
  value?: string | number;
  start: number;
  end: number;
}

// Kind codes as stored. An operator is a "word" whose code is kept so
// that parsing never compares text.
export const KIND_NAME = 0;
export const KIND_LITERAL_STRING = 1;
export const KIND_HEX_STRING = 2;
export const KIND_DICT_START = 3;
export const KIND_DICT_END = 4;
export const KIND_ARRAY_START = 5;
export const KIND_ARRAY_END = 6;
export const KIND_WORD = 7;
export const KIND_NUMBER = 8;
export const KIND_INLINE_IMAGE_DATA = 9;
export const KIND_OPERATOR = 10;

const KIND_NAMES: readonly ContentStreamTokenKind[] = [
  "name",
  "literalString",
  "hexString",
  "dictStart",
  "dictEnd",
  "arrayStart",
  "arrayEnd",
  "word",
  "number",
  "inlineImageData",
  "word",
];

// Operators, short numbers, names and delimiters repeat all through a
// stream. Sharing one string per short spelling keeps millions of tiny
// copies out of the young generation.
const INTERNED_MAX_LENGTH = 3;
// Bounds the table for streams of random bytes; common spellings come first.
const INTERNED_CAPACITY = 4096;
const BITS_PER_CHAR = 8;
const internedSlices = new Map<number, string>();

/** `source.slice(start, end)`, one shared string per spelling of up to three Latin-1 characters. */
export function sliceSource(source: string, start: number, end: number): string {
  const length = end - start;
  if (length > INTERNED_MAX_LENGTH) return source.slice(start, end);
  let key = length;
  for (let index = start; index < end; index += 1) {
    const code = source.charCodeAt(index);
    if (code > 0xff) return source.slice(start, end);
    key = key * (1 << BITS_PER_CHAR) + code;
  }
  let text = internedSlices.get(key);
  if (text === undefined) {
    text = source.slice(start, end);
    if (internedSlices.size < INTERNED_CAPACITY) internedSlices.set(key, text);
  }
  return text;
}

/**
 * The text of `codes[start..end)`, one character per code, without the
 * stream's whole text: short spellings shared as `sliceSource` shares them.
 */
export function sliceCodes(codes: ContentCharCodes, start: number, end: number): string {
  const length = end - start;
  if (length <= 0) return "";
  // One character: the engine keeps one string per code below 256 already.
  if (length === 1) return String.fromCharCode(codes[start]);
  if (length <= INTERNED_MAX_LENGTH) {
    let key = length;
    for (let index = start; index < end; index += 1) {
      const code = codes[index];
      if (code > 0xff) return String.fromCharCode.apply(null, codes.subarray(start, end) as unknown as number[]);
      key = key * (1 << BITS_PER_CHAR) + code;
    }
    let text = internedSlices.get(key);
    if (text === undefined) {
      text = String.fromCharCode.apply(null, codes.subarray(start, end) as unknown as number[]);
      if (internedSlices.size < INTERNED_CAPACITY) internedSlices.set(key, text);
    }
    return text;
  }
  const c = codes;
  const s = start;
  switch (length) {
    case 4:
      return String.fromCharCode(c[s], c[s + 1], c[s + 2], c[s + 3]);
    case 5:
      return String.fromCharCode(c[s], c[s + 1], c[s + 2], c[s + 3], c[s + 4]);
    case 6:
      return String.fromCharCode(c[s], c[s + 1], c[s + 2], c[s + 3], c[s + 4], c[s + 5]);
    case 7:
      return String.fromCharCode(c[s], c[s + 1], c[s + 2], c[s + 3], c[s + 4], c[s + 5], c[s + 6]);
    case 8:
      return String.fromCharCode(c[s], c[s + 1], c[s + 2], c[s + 3], c[s + 4], c[s + 5], c[s + 6], c[s + 7]);
    default:
      // Below 13 characters V8 makes a flat string of the joined pieces,
      // cheaper than spreading a subarray into the call.
      if (length < FLAT_JOIN_MAX_LENGTH) {
        return (
          String.fromCharCode(c[s], c[s + 1], c[s + 2], c[s + 3], c[s + 4], c[s + 5], c[s + 6], c[s + 7]) +
          sliceCodes(codes, s + 8, end)
        );
      }
      if (length <= TEXT_CHUNK)
        return String.fromCharCode.apply(null, codes.subarray(start, end) as unknown as number[]);
      return charCodesText(codes.subarray(start, end));
  }
}

const FLAT_JOIN_MAX_LENGTH = 13;

/** Streams of at least this many characters have their token text cut from their codes. */
export const CODES_SLICE_MIN_LENGTH = 1 << 18;

/** The tokens of one source text, read by index (0 to `count` - 1). */
export class ContentStreamTokenStore {
  private text: string | undefined;

  constructor(
    /** The characters tokens index into; callers must not change them. */
    readonly codes: ContentCharCodes,
    readonly count: number,
    private readonly kinds: Uint8Array,
    private readonly starts: Uint32Array,
    private readonly ends: Uint32Array,
    // The value of a number token; the operator code of an operator word.
    private readonly numbers: Float64Array,
    text?: string,
  ) {
    this.text = text;
  }

  /** The source text: one character per code, made on the first read when the store was built from bytes. */
  get source(): string {
    if (this.text === undefined) {
      this.text = charCodesText(this.codes);
    }
    return this.text;
  }

  /** Characters of the source text. */
  get sourceLength(): number {
    return this.codes.length;
  }

  /** The stored kind code (`KIND_OPERATOR` for an operator word). */
  kindCodeOf(index: number): number {
    return this.kinds[index];
  }

  kindOf(index: number): ContentStreamTokenKind {
    return KIND_NAMES[this.kinds[index]];
  }

  startOf(index: number): number {
    return this.starts[index];
  }

  endOf(index: number): number {
    return this.ends[index];
  }

  /** The number of a "number" token; NaN for any other kind. */
  numberOf(index: number): number {
    return this.kinds[index] === KIND_NUMBER ? this.numbers[index] : Number.NaN;
  }

  /** The operator code of an operator word; 0 for any other token. */
  operatorCodeOf(index: number): number {
    return this.kinds[index] === KIND_OPERATOR ? this.numbers[index] : 0;
  }

  rawOf(index: number): string {
    if (this.kinds[index] === KIND_OPERATOR) return operatorWord(this.numbers[index]);
    return this.slice(this.starts[index], this.ends[index]);
  }

  // Token text of a large stream is cut from its codes until something
  // makes the source text, so a walk that reads operands never makes it.
  // A small stream's text costs less than cutting each read from the
  // codes, and its slices are the cheapest reads.
  private slice(start: number, end: number): string {
    if (this.text === undefined && this.codes.length >= CODES_SLICE_MIN_LENGTH) {
      return sliceCodes(this.codes, start, end);
    }
    return sliceSource(this.source, start, end);
  }

  /** The token's `value`, as `ContentStreamToken` defines it. */
  valueOf(index: number): string | number | undefined {
    const start = this.starts[index];
    const end = this.ends[index];
    switch (this.kinds[index]) {
      case KIND_NAME:
        return this.slice(start + 1, end);
      case KIND_LITERAL_STRING:
      case KIND_HEX_STRING:
        return end - start < 2 ? "" : this.slice(start + 1, end - 1);
      case KIND_NUMBER:
        return this.numbers[index];
      case KIND_WORD:
      case KIND_OPERATOR:
      case KIND_INLINE_IMAGE_DATA:
        return this.rawOf(index);
      default:
        return undefined;
    }
  }

  /** A new plain record of the token (fields in the order kind, raw, value, start, end). */
  token(index: number): ContentStreamToken {
    const code = this.kinds[index];
    const kind = KIND_NAMES[code];
    const start = this.starts[index];
    const end = this.ends[index];
    switch (code) {
      case KIND_NUMBER:
        return { kind, raw: this.slice(start, end), value: this.numbers[index], start, end };
      case KIND_NAME:
        return { kind, raw: this.slice(start, end), value: this.slice(start + 1, end), start, end };
      case KIND_LITERAL_STRING:
      case KIND_HEX_STRING: {
        // The body is cut from the raw text, not from the codes again.
        const raw = this.slice(start, end);
        return { kind, raw, value: end - start < 2 ? "" : raw.slice(1, -1), start, end };
      }
      case KIND_WORD:
      case KIND_OPERATOR:
      case KIND_INLINE_IMAGE_DATA: {
        // Words, operators and image data are their own value.
        const raw = this.rawOf(index);
        return { kind, raw, value: raw, start, end };
      }
      default:
        return { kind, raw: this.slice(start, end), start, end };
    }
  }

  /** Every token as a plain record. */
  toTokens(): ContentStreamToken[] {
    const tokens = new Array<ContentStreamToken>(this.count);
    for (let index = 0; index < this.count; index += 1) tokens[index] = this.token(index);
    return tokens;
  }

  /** Bytes held by the typed arrays (the source text not counted). */
  get byteLength(): number {
    return this.kinds.byteLength + this.starts.byteLength + this.ends.byteLength + this.numbers.byteLength;
  }
}

// Content streams average four to five bytes per token, so a quarter of the
// length rarely needs growing; an over-allocation is cut at the end.
const BYTES_PER_TOKEN_ESTIMATE = 4;
const MIN_CAPACITY = 16;
const TRIM_SLACK = 1.25;
// Scans that fit take their arrays from one shared set instead of
// allocating and clearing a quarter of their length in new arrays; the
// store gets exact copies. About 1.1 MB, kept for the life of the module.
const SHARED_CAPACITY = 65_536;

type TokenArrays = { kinds: Uint8Array; starts: Uint32Array; ends: Uint32Array; numbers: Float64Array };

function newArrays(capacity: number): TokenArrays {
  return {
    kinds: new Uint8Array(capacity),
    starts: new Uint32Array(capacity),
    ends: new Uint32Array(capacity),
    numbers: new Float64Array(capacity),
  };
}

// Free while no scan holds it; scans never nest, but one that ended by an
// exception simply leaves the next scan to make a new set.
let sharedArrays: TokenArrays | null = null;

// Large enough to amortise the call, small enough for the argument limit.
const TEXT_CHUNK = 0x1000;

/** The text of character codes, one character per code. */
export function charCodesText(codes: ContentCharCodes): string {
  if (codes instanceof Uint8Array) return latin1BytesToString(codes);
  const parts: string[] = [];
  for (let offset = 0; offset < codes.length; offset += TEXT_CHUNK) {
    parts.push(String.fromCharCode.apply(null, codes.subarray(offset, offset + TEXT_CHUNK) as unknown as number[]));
  }
  return parts.join("");
}

/** Appends tokens while a stream is scanned, growing its arrays as needed. */
export class ContentStreamTokenStoreBuilder {
  count = 0;
  private kinds: Uint8Array;
  private starts: Uint32Array;
  private ends: Uint32Array;
  private numbers: Float64Array;
  // The shared set, while this scan writes into it.
  private shared: TokenArrays | null = null;

  /** `text`, when given, is the source text the codes were taken from. */
  constructor(
    private readonly codes: ContentCharCodes,
    private readonly text?: string,
  ) {
    const capacity = Math.max(MIN_CAPACITY, Math.ceil(codes.length / BYTES_PER_TOKEN_ESTIMATE));
    let arrays: TokenArrays;
    if (capacity <= SHARED_CAPACITY) {
      arrays = sharedArrays ?? newArrays(SHARED_CAPACITY);
      sharedArrays = null;
      this.shared = arrays;
    } else arrays = newArrays(capacity);
    this.kinds = arrays.kinds;
    this.starts = arrays.starts;
    this.ends = arrays.ends;
    this.numbers = arrays.numbers;
  }

  push(kind: number, start: number, end: number, number = 0): void {
    const index = this.count;
    if (index === this.kinds.length) this.grow(index * 2);
    this.kinds[index] = kind;
    this.starts[index] = start;
    this.ends[index] = end;
    this.numbers[index] = number;
    this.count = index + 1;
  }

  finish(): ContentStreamTokenStore {
    if (this.shared || this.kinds.length > this.count * TRIM_SLACK + MIN_CAPACITY) this.grow(this.count);
    return new ContentStreamTokenStore(
      this.codes,
      this.count,
      this.kinds,
      this.starts,
      this.ends,
      this.numbers,
      this.text,
    );
  }

  /** Moves the tokens into new arrays of `capacity` entries, giving the shared set back. */
  private grow(capacity: number): void {
    const keep = this.count;
    const next = newArrays(capacity);
    next.kinds.set(this.kinds.subarray(0, keep));
    next.starts.set(this.starts.subarray(0, keep));
    next.ends.set(this.ends.subarray(0, keep));
    next.numbers.set(this.numbers.subarray(0, keep));
    ({ kinds: this.kinds, starts: this.starts, ends: this.ends, numbers: this.numbers } = next);
    if (this.shared) {
      sharedArrays = this.shared;
      this.shared = null;
    }
  }
}
