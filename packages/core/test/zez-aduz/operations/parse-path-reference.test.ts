// The tokenizer and the operation list against a plain reference written
// from the syntax rules with regular expressions over the stream's text, on
// one large varied stream (large enough that token text is cut from its
// bytes): every token and every operation must be the reference's.
import assert from "node:assert/strict";
import { test } from "node:test";
import { parseContentStreamOperationList } from "../../../src/zez-aduz/operations/operation-list";
import { CONTENT_STREAM_OPERATORS, parseContentStreamTokens } from "../../../src/zez-aduz/operations/operations";
import { CODES_SLICE_MIN_LENGTH, type ContentStreamToken } from "../../../src/zez-aduz/syntax/token-store";
import { tokenizeContentStreamToStore } from "../../../src/zez-aduz/syntax/tokenizer";

const WHITESPACE = /[ \n\r\t\f\0]/;
const REGULAR_RUN = /[^ \n\r\t\f\0()<>[\]{}/%]*/y;
const NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)$/;

function mulberry32(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
}

function regularRunEnd(text: string, from: number): number {
  REGULAR_RUN.lastIndex = from;
  REGULAR_RUN.exec(text);
  return REGULAR_RUN.lastIndex;
}

// The inline image data after "ID" (one whitespace byte skipped) up to an
// "EI" at its start or after whitespace that ends at a delimiter, whitespace
// or the end; -1 when none closes it.
function inlineImageEnd(text: string, dataStart: number): number {
  for (let at = dataStart; at + 1 < text.length; at += 1) {
    if (text[at] !== "E" || text[at + 1] !== "I") continue;
    if (at > dataStart && !WHITESPACE.test(text[at - 1])) continue;
    if (at + 2 >= text.length || regularRunEnd(text, at + 2) === at + 2) return at;
  }
  return -1;
}

/** The stream's tokens as the syntax rules give them. */
function referenceTokens(text: string): ContentStreamToken[] {
  const tokens: ContentStreamToken[] = [];
  const add = (kind: ContentStreamToken["kind"], start: number, end: number, value?: string | number) => {
    const raw = text.slice(start, end);
    tokens.push(value === undefined ? { kind, raw, start, end } : { kind, raw, value, start, end });
  };
  let at = 0;
  while (at < text.length) {
    const character = text[at];
    if (WHITESPACE.test(character)) at += 1;
    else if (character === "%") {
      while (at < text.length && text[at] !== "\n" && text[at] !== "\r") at += 1;
    } else if (character === "/") {
      const end = regularRunEnd(text, at + 1);
      add("name", at, end, text.slice(at + 1, end));
      at = end;
    } else if (character === "(") {
      let depth = 0;
      let end = at;
      while (end < text.length) {
        const code = text[end];
        end += code === "\\" ? 2 : 1;
        if (code === "(") depth += 1;
        else if (code === ")" && --depth === 0) break;
      }
      end = Math.min(end, text.length);
      add("literalString", at, end, end - at < 2 ? "" : text.slice(at + 1, end - 1));
      at = end;
    } else if (text.startsWith("<<", at)) {
      add("dictStart", at, at + 2);
      at += 2;
    } else if (character === "<") {
      const close = text.indexOf(">", at + 1);
      const end = close < 0 ? text.length : close + 1;
      add("hexString", at, end, end - at < 2 ? "" : text.slice(at + 1, end - 1));
      at = end;
    } else if (text.startsWith(">>", at)) {
      add("dictEnd", at, at + 2);
      at += 2;
    } else if (character === "[" || character === "]") {
      add(character === "[" ? "arrayStart" : "arrayEnd", at, at + 1);
      at += 1;
    } else if (")>{}".includes(character)) at += 1;
    else {
      const end = regularRunEnd(text, at);
      const raw = text.slice(at, end);
      add(NUMBER.test(raw) ? "number" : "word", at, end, NUMBER.test(raw) ? Number(raw) : raw);
      at = end;
      if (raw !== "ID") continue;
      const dataStart = end < text.length && WHITESPACE.test(text[end]) ? end + 1 : end;
      const ei = inlineImageEnd(text, dataStart);
      if (ei < 0) continue;
      if (ei > dataStart) add("inlineImageData", dataStart, ei, text.slice(dataStart, ei));
      add("word", ei, ei + 2, "EI");
      at = ei + 2;
    }
  }
  return tokens;
}

// Numbers of every form, words that look like numbers, strings of every
// length around the flat-string limit, names, arrays, dictionaries, inline
// images of random bytes (0x80-0x9F included) and random bytes between.
const PIECES = [
  "0",
  "-0",
  "+7",
  "4.",
  "-.5",
  ".25",
  "+.",
  "-",
  ".",
  "1e3",
  "1.2.3",
  "--5",
  "12-3",
  "1234567890.12345",
  "12345678901234567890",
  "-0.000000000000000001",
  "003.1400",
  "true",
  "null",
  "Tj",
  "TJ",
  "'",
  '"',
  "cm",
  "Tf",
  "re",
  "BDC",
  "scn",
  "SCN",
  "q",
  "Q",
  "[",
  "]",
  "<<",
  ">>",
  "{",
  "}",
  ")",
  ">",
  "/F1",
  "/A#20B",
  "/",
  "%note\n",
];

function randomStream(random: () => number, minimumLength: number): string {
  const parts: string[] = [];
  let length = 0;
  const letters = (count: number) =>
    Array.from({ length: count }, () => String.fromCharCode(0x20 + Math.floor(random() * 0xe0))).join("");
  while (length < minimumLength) {
    const choice = random();
    let piece: string;
    if (choice < 0.6) piece = PIECES[Math.floor(random() * PIECES.length)];
    else if (choice < 0.75) piece = `(${letters(Math.floor(random() * 24)).replace(/[()\\]/g, "x")})`;
    else if (choice < 0.8)
      piece = `(a \\) (nested) \\\\ ${letters(Math.floor(random() * 16)).replace(/[()\\]/g, "y")})`;
    else if (choice < 0.85) piece = `<${"0123456789ABCDEF".repeat(2).slice(0, Math.floor(random() * 30))}>`;
    else if (choice < 0.9) piece = `${(random() * 2000 - 1000).toFixed(Math.floor(random() * 6))}`;
    else if (choice < 0.95) {
      const data = Array.from({ length: Math.floor(random() * 40) }, () =>
        String.fromCharCode(Math.floor(random() * 256)),
      ).join("");
      piece = `BI /W 4 /H 4 ID ${data} EI`;
    } else piece = letters(Math.floor(random() * 6));
    parts.push(piece);
    length += piece.length + 1;
  }
  return parts.join(random() < 0.5 ? " " : "\n");
}

test("a large varied stream: tokens and operations from its bytes are the reference's", () => {
  const random = mulberry32(73);
  for (let round = 0; round < 3; round += 1) {
    const text = randomStream(random, CODES_SLICE_MIN_LENGTH + 4096);
    const bytes = Uint8Array.from(text, (character) => character.charCodeAt(0));
    const expected = referenceTokens(text);
    const store = tokenizeContentStreamToStore(bytes);
    assert.equal(store.count, expected.length);
    for (let index = 0; index < store.count; index += 1) {
      assert.deepEqual(store.token(index), expected[index], `token ${index}: ${JSON.stringify(expected[index].raw)}`);
    }
    const operations = parseContentStreamTokens(expected);
    assert.ok(operations.length > 1000);
    assert.ok(expected.some((token) => token.kind === "word" && !CONTENT_STREAM_OPERATORS.has(token.raw)));
    const list = parseContentStreamOperationList(bytes);
    assert.equal(list.count, operations.length);
    for (let index = 0; index < list.count; index += 1) {
      const view = list.view(index);
      assert.deepEqual(
        { operator: view.operator, operands: view.operands, start: view.start, end: view.end },
        operations[index],
      );
    }
    // Read again once the source text exists, token text is its slices.
    assert.equal(store.source, text);
    for (let index = 0; index < store.count; index += 1) assert.deepEqual(store.token(index), expected[index]);
  }
});
