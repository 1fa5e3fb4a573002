// A small reader of PDF object syntax (ISO 32000-2 7.3), enough to rewrite
// every object of a file: numbers and keywords keep their text, strings
// become bytes, names their decoded text. Nesting depth is bounded; with a
// budget, every value read counts as work and as memory held.

import type { ReadBudget } from "./read-budget";

export type PdfValue =
  | { kind: "number"; text: string }
  | { kind: "keyword"; text: string }
  | { kind: "string"; bytes: Uint8Array }
  | { kind: "name"; name: string }
  | { kind: "ref"; num: number; gen: number }
  | { kind: "array"; items: PdfValue[] }
  | { kind: "dict"; entries: Map<string, PdfValue> };

export type PdfDict = Extract<PdfValue, { kind: "dict" }>;

/** A malformed construct, with the byte offset where it was found. */
export class PdfSyntaxError extends Error {
  constructor(
    message: string,
    readonly offset: number,
  ) {
    super(`${message} at byte ${offset}`);
    this.name = "PdfSyntaxError";
  }
}

const WHITESPACE = new Set([0x00, 0x09, 0x0a, 0x0c, 0x0d, 0x20]);
const DELIMITERS = new Set([0x28, 0x29, 0x3c, 0x3e, 0x5b, 0x5d, 0x7b, 0x7d, 0x2f, 0x25]);
const PERCENT = 0x25,
  SLASH = 0x2f,
  LT = 0x3c,
  GT = 0x3e,
  LBRACKET = 0x5b,
  RBRACKET = 0x5d;
// \n \r \t \b \f in a literal string.
const STRING_ESCAPES = new Map([
  [0x6e, 0x0a],
  [0x72, 0x0d],
  [0x74, 0x09],
  [0x62, 0x08],
  [0x66, 0x0c],
]);
const LPAREN = 0x28,
  RPAREN = 0x29,
  BACKSLASH = 0x5c,
  HASH = 0x23,
  CR = 0x0d,
  LF = 0x0a;

export const isWhitespace = (byte: number): boolean => WHITESPACE.has(byte);
const isRegular = (byte: number): boolean => !WHITESPACE.has(byte) && !DELIMITERS.has(byte);
const isDigit = (byte: number): boolean => byte >= 0x30 && byte <= 0x39;

function hexValue(byte: number): number {
  if (byte >= 0x30 && byte <= 0x39) return byte - 0x30;
  if (byte >= 0x41 && byte <= 0x46) return byte - 0x37;
  if (byte >= 0x61 && byte <= 0x66) return byte - 0x57;
  return -1;
}

// What a value costs to hold, roughly as the engine keeps it: an object
// and its text, bytes, items or entries.
const VALUE_COST = 48,
  ITEM_COST = 8,
  ENTRY_COST = 64;

function costOf(value: PdfValue): number {
  switch (value.kind) {
    case "number":
    case "keyword":
      return VALUE_COST + value.text.length;
    case "string":
      return VALUE_COST + value.bytes.length;
    case "name":
      return VALUE_COST + value.name.length;
    case "array":
      return VALUE_COST + ITEM_COST * value.items.length;
    case "dict":
      return VALUE_COST + ENTRY_COST * value.entries.size;
    default:
      return VALUE_COST;
  }
}

const SHORT_WORD = 24;

/** What the reader's objects are called in a refusal for memory. */
export const OBJECTS_HELD = "the file's objects";

/** Reads objects from `bytes`, starting at `pos`. */
export class PdfLexer {
  // The bytes of the string being read, grown by doubling.
  private scratch = new Uint8Array(256);

  constructor(
    readonly bytes: Uint8Array,
    public pos = 0,
    private readonly maxDepth = 128,
    private readonly budget?: ReadBudget,
  ) {}

  skipSpace(): void {
    const { bytes } = this;
    while (this.pos < bytes.length) {
      const byte = bytes[this.pos];
      if (WHITESPACE.has(byte)) this.pos++;
      else if (byte === PERCENT) {
        while (this.pos < bytes.length && bytes[this.pos] !== CR && bytes[this.pos] !== LF) this.pos++;
      } else return;
    }
  }

  /** The regular characters at the position, as text (empty at a delimiter). */
  peekWord(): string {
    const { bytes } = this;
    let end = this.pos;
    while (end < bytes.length && isRegular(bytes[end])) end++;
    if (end - this.pos > SHORT_WORD) return latin1(bytes, this.pos, end);
    // Most words are short: joined a character at a time, they cost less.
    let word = "";
    for (let index = this.pos; index < end; index++) word += String.fromCharCode(bytes[index]);
    return word;
  }

  readWord(): string {
    const word = this.peekWord();
    this.pos += word.length;
    return word;
  }

  /** Reads "num gen obj" at the position; null (position kept) when it is not there. */
  readObjectHeader(): { num: number; gen: number } | null {
    const start = this.pos;
    const num = this.readWord();
    this.skipSpace();
    const gen = this.readWord();
    this.skipSpace();
    const keyword = this.readWord();
    if (/^\d{1,10}$/.test(num) && /^\d{1,5}$/.test(gen) && keyword === "obj")
      return { num: Number(num), gen: Number(gen) };
    this.pos = start;
    return null;
  }

  readValue(depth = 0): PdfValue {
    const value = this.readAnyValue(depth);
    if (this.budget) {
      this.budget.step();
      this.budget.hold(costOf(value), OBJECTS_HELD);
    }
    return value;
  }

  private readAnyValue(depth: number): PdfValue {
    if (depth > this.maxDepth) throw new PdfSyntaxError("Objects nested too deeply", this.pos);
    this.skipSpace();
    const { bytes } = this;
    if (this.pos >= bytes.length) throw new PdfSyntaxError("Unexpected end of data", this.pos);
    const byte = bytes[this.pos];
    if (byte === LBRACKET) return this.readArray(depth);
    if (byte === LT && bytes[this.pos + 1] === LT) return this.readDict(depth);
    if (byte === LT) return this.readHexString();
    if (byte === LPAREN) return this.readLiteralString();
    if (byte === SLASH) return this.readName();
    const start = this.pos;
    const word = this.readWord();
    if (word === "") throw new PdfSyntaxError(`Unexpected character ${String.fromCharCode(byte)}`, start);
    if (/^[+-]?(\d+\.?\d*|\.\d+)$/.test(word)) {
      if (/^\d+$/.test(word)) {
        const reference = this.tryReference(Number(word));
        if (reference) return reference;
      }
      return { kind: "number", text: word };
    }
    return { kind: "keyword", text: word };
  }

  private tryReference(num: number): PdfValue | null {
    const start = this.pos;
    this.skipSpace();
    const gen = this.readWord();
    this.skipSpace();
    if (/^\d{1,5}$/.test(gen) && this.bytes[this.pos] === 0x52 && !isRegular(this.bytes[this.pos + 1] ?? 0x20)) {
      this.pos++;
      return { kind: "ref", num, gen: Number(gen) };
    }
    this.pos = start;
    return null;
  }

  private readArray(depth: number): PdfValue {
    this.pos++;
    const items: PdfValue[] = [];
    for (;;) {
      this.skipSpace();
      if (this.pos >= this.bytes.length) throw new PdfSyntaxError("Unterminated array", this.pos);
      if (this.bytes[this.pos] === RBRACKET) {
        this.pos++;
        return { kind: "array", items };
      }
      items.push(this.readValue(depth + 1));
    }
  }

  private readDict(depth: number): PdfDict {
    this.pos += 2;
    const entries = new Map<string, PdfValue>();
    for (;;) {
      this.skipSpace();
      if (this.pos >= this.bytes.length) throw new PdfSyntaxError("Unterminated dictionary", this.pos);
      if (this.bytes[this.pos] === GT && this.bytes[this.pos + 1] === GT) {
        this.pos += 2;
        return { kind: "dict", entries };
      }
      const key = this.readValue(depth + 1);
      if (key.kind !== "name") throw new PdfSyntaxError("A dictionary key is not a name", this.pos);
      const value = this.readValue(depth + 1);
      entries.set(key.name, value);
    }
  }

  private readName(): PdfValue {
    this.pos++;
    let name = "";
    while (this.pos < this.bytes.length && isRegular(this.bytes[this.pos])) {
      const byte = this.bytes[this.pos];
      const high = hexValue(this.bytes[this.pos + 1] ?? 0),
        low = hexValue(this.bytes[this.pos + 2] ?? 0);
      if (byte === HASH && high >= 0 && low >= 0) {
        name += String.fromCharCode(high * 16 + low);
        this.pos += 3;
      } else {
        name += String.fromCharCode(byte);
        this.pos++;
      }
    }
    return { kind: "name", name };
  }

  private readHexString(): PdfValue {
    const start = this.pos++;
    let length = 0;
    let high = -1;
    for (;;) {
      if (this.pos >= this.bytes.length) throw new PdfSyntaxError("Unterminated hex string", start);
      const byte = this.bytes[this.pos++];
      if (byte === GT) break;
      const value = hexValue(byte);
      if (value < 0) {
        if (WHITESPACE.has(byte)) continue;
        throw new PdfSyntaxError("Bad hex string", this.pos - 1);
      }
      if (high < 0) high = value;
      else {
        length = this.put(length, high * 16 + value);
        high = -1;
      }
    }
    if (high >= 0) length = this.put(length, high * 16);
    return { kind: "string", bytes: this.scratch.slice(0, length) };
  }

  private readLiteralString(): PdfValue {
    const start = this.pos++;
    const { bytes } = this;
    let length = 0;
    let nesting = 1;
    for (;;) {
      if (this.pos >= bytes.length) throw new PdfSyntaxError("Unterminated string", start);
      const byte = bytes[this.pos++];
      if (byte === LPAREN) nesting++;
      else if (byte === RPAREN && --nesting === 0) break;
      if (byte !== BACKSLASH) {
        length = this.put(length, byte);
        continue;
      }
      const next = bytes[this.pos++];
      const escaped = STRING_ESCAPES.get(next);
      if (escaped !== undefined) length = this.put(length, escaped);
      else if (next === CR) {
        if (bytes[this.pos] === LF) this.pos++;
      } else if (next === LF) continue;
      else if (next >= 0x30 && next <= 0x37) {
        let value = next - 0x30;
        for (let count = 1; count < 3 && bytes[this.pos] >= 0x30 && bytes[this.pos] <= 0x37; count++)
          value = value * 8 + bytes[this.pos++] - 0x30;
        length = this.put(length, value & 0xff);
      } else if (next !== undefined) length = this.put(length, next);
    }
    return { kind: "string", bytes: this.scratch.slice(0, length) };
  }

  // Puts `byte` at `length` in the scratch bytes; answers the new length.
  private put(length: number, byte: number): number {
    if (length === this.scratch.length) {
      const grown = new Uint8Array(this.scratch.length * 2);
      grown.set(this.scratch);
      this.scratch = grown;
    }
    this.scratch[length] = byte;
    return length + 1;
  }
}

/** The bytes `start` to `end` of `bytes` as Latin-1 text. */
export function latin1(bytes: Uint8Array, start = 0, end = bytes.length): string {
  let text = "";
  for (let index = start; index < end; index += 8192) {
    text += String.fromCharCode(...bytes.subarray(index, Math.min(end, index + 8192)));
  }
  return text;
}

/** The position of `word` in `bytes` from `from` on, or -1. */
export function indexOfWord(bytes: Uint8Array, word: string, from: number): number {
  const first = word.charCodeAt(0);
  outer: for (let index = bytes.indexOf(first, from); index >= 0; index = bytes.indexOf(first, index + 1)) {
    for (let offset = 1; offset < word.length; offset++)
      if (bytes[index + offset] !== word.charCodeAt(offset)) continue outer;
    return index;
  }
  return -1;
}

export { isDigit };

/** The value of `key` in `dict` when it has the given kind. */
export function entryOf<K extends PdfValue["kind"]>(
  dict: PdfDict | undefined,
  key: string,
  kind: K,
): Extract<PdfValue, { kind: K }> | undefined {
  const value = dict?.entries.get(key);
  return value?.kind === kind ? (value as Extract<PdfValue, { kind: K }>) : undefined;
}
