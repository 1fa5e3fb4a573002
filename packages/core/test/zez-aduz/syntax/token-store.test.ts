import assert from "node:assert/strict";
import { test } from "node:test";
import {
  CONTENT_STREAM_OPERATOR_LIST,
  NOT_AN_OPERATOR,
  operatorCodeAt,
  operatorWord,
} from "../../../src/zez-aduz/syntax/operators";
import { CODES_SLICE_MIN_LENGTH, sliceCodes } from "../../../src/zez-aduz/syntax/token-store";
import { tokenizeContentStream, tokenizeContentStreamToStore } from "../../../src/zez-aduz/syntax/tokenizer";

const SAMPLE =
  "q 1 0 0 1 4. -.5 cm /F1 12 Tf (a\\)b) Tj <48 65> [(x) -20.25 (y)] TJ <</MCID 3>> BDC true " +
  "BI /W 1 ID \x01\x02 EI Q 1e3 b* %comment\n EMC";

test("the store reads back every field of every token as the records give it", () => {
  const store = tokenizeContentStreamToStore(SAMPLE);
  const records = tokenizeContentStream(SAMPLE);
  assert.equal(store.count, records.length);
  for (let index = 0; index < store.count; index += 1) {
    const record = records[index];
    assert.deepEqual(store.token(index), record);
    assert.deepEqual(
      [store.kindOf(index), store.rawOf(index), store.valueOf(index), store.startOf(index), store.endOf(index)],
      [record.kind, record.raw, record.value, record.start, record.end],
    );
    assert.equal(Number.isNaN(store.numberOf(index)), record.kind !== "number", record.raw);
    const isOperator = record.kind === "word" && CONTENT_STREAM_OPERATOR_LIST.includes(record.raw);
    assert.equal(store.operatorCodeOf(index) !== NOT_AN_OPERATOR, isOperator, record.raw);
  }
  assert.deepEqual(
    records.filter((token) => token.kind === "word").map((token) => token.raw),
    ["q", "cm", "Tf", "Tj", "TJ", "BDC", "true", "BI", "ID", "EI", "Q", "1e3", "b*", "EMC"],
  );
});

test("numbers read exactly as Number() reads their text, long and signed ones too", () => {
  let seed = 7;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const digits = (count: number) => Array.from({ length: count }, () => Math.floor(random() * 10)).join("");
  const texts = [
    "0",
    "-0",
    "+0",
    ".5",
    "-.5",
    "+.25",
    "4.",
    "-4.",
    "0.1",
    "0.3",
    "123456789012345",
    "1234567890123456789",
    "0.000000000000000000001",
    "9007199254740993",
    "3.141592653589793238",
  ];
  for (let round = 0; round < 3000; round += 1) {
    const sign = ["", "-", "+"][Math.floor(random() * 3)];
    const whole = digits(Math.floor(random() * 12));
    const fraction = digits(Math.floor(random() * 12));
    texts.push(`${sign}${whole}${fraction || !whole ? "." : ""}${fraction || (whole ? "" : "5")}`);
  }
  const store = tokenizeContentStreamToStore(texts.join(" "));
  assert.equal(store.count, texts.length);
  texts.forEach((text, index) => {
    assert.equal(store.kindOf(index), "number", text);
    assert.ok(Object.is(store.numberOf(index), Number(text)), `${text}: ${store.numberOf(index)} vs ${Number(text)}`);
  });
});

test("operator codes: every operator word has one, nothing else does", () => {
  for (const word of CONTENT_STREAM_OPERATOR_LIST) {
    const code = operatorCodeAt(word, 0, word.length);
    assert.notEqual(code, NOT_AN_OPERATOR, word);
    assert.equal(operatorWord(code), word);
  }
  assert.equal(new Set(CONTENT_STREAM_OPERATOR_LIST.map((word) => operatorCodeAt(word, 0, word.length))).size, 73);
  for (const word of ["", "true", "Tjx", "B**", "bt", "T", "E", "EM", "scnx", "\u0154j", "T\u012a", "BD\u0143"]) {
    assert.equal(operatorCodeAt(word, 0, word.length), NOT_AN_OPERATOR, JSON.stringify(word));
  }
  assert.equal(operatorWord(operatorCodeAt("xxTJyy", 2, 4)), "TJ");
});

test("the arrays grow for dense streams and are cut for sparse ones", () => {
  const dense = tokenizeContentStreamToStore("[".repeat(100_000));
  assert.equal(dense.count, 100_000);
  assert.deepEqual(dense.token(99_999), { kind: "arrayStart", raw: "[", start: 99_999, end: 100_000 });
  const image = "\x01".repeat(1_000_000);
  const sparse = tokenizeContentStreamToStore(`BI /W 1 ID ${image} EI`);
  assert.equal(sparse.count, 6);
  assert.ok(sparse.valueOf(4) === `${image} `, "the data token runs up to EI, the space before it included");
  assert.ok(sparse.byteLength <= 17 * 64, `${sparse.byteLength} bytes for 6 tokens`);
  const typical = tokenizeContentStreamToStore("0 0 10 10 re f\n".repeat(10_000));
  assert.ok(typical.byteLength / typical.count <= 24, `${typical.byteLength / typical.count} bytes per token`);
});

test("a store of bytes reads them as Latin-1, and one of text keeps characters above 255", () => {
  const bytes = Uint8Array.from([0x28, 0xe9, 0x80, 0x29, 0x20, 0x54, 0x6a, 0x20, 0x2f, 0xff]);
  const fromBytes = tokenizeContentStreamToStore(bytes);
  assert.equal(fromBytes.source, "(\xe9\x80) Tj /\xff");
  assert.deepEqual(
    fromBytes.toTokens().map((token) => token.raw),
    ["(\xe9\x80)", "Tj", "/\xff"],
  );
  // U+0120 and U+015B end in the bytes of a space and "[": as characters
  // they are neither, and stay inside their tokens.
  const fromText = tokenizeContentStreamToStore("/A\u0120B (\u2022) Tj \u015b");
  assert.deepEqual(
    fromText.toTokens().map((token) => [token.kind, token.raw]),
    [
      ["name", "/A\u0120B"],
      ["literalString", "(\u2022)"],
      ["word", "Tj"],
      ["word", "\u015b"],
    ],
  );
  assert.equal(fromText.source, "/A\u0120B (\u2022) Tj \u015b");
});

test("a number of 300,000 digits is one token with Number()'s value", () => {
  const digits = "7".repeat(300_000);
  const store = tokenizeContentStreamToStore(new TextEncoder().encode(`${digits} 1.${digits} Td`));
  assert.equal(store.count, 3);
  assert.equal(store.numberOf(0), Number(digits));
  assert.equal(store.numberOf(1), Number(`1.${digits}`));
});

test("stores made one after another keep their own tokens, in arrays of their own size", () => {
  const first = tokenizeContentStreamToStore("1 0 0 1 72 720 cm /F1 12 Tf (first) Tj");
  const before = first.toTokens();
  const second = tokenizeContentStreamToStore("q 0 0 10 10 re f Q ".repeat(200));
  const third = tokenizeContentStreamToStore("");
  assert.deepEqual(first.toTokens(), before);
  assert.deepEqual([second.count, second.rawOf(5), third.count], [1600, "re", 0]);
  // Each store holds arrays of its own size, 17 bytes a token.
  assert.deepEqual([first.byteLength, second.byteLength], [17 * first.count, 17 * second.count]);
});

test("a large store of bytes cuts token text from its bytes before its source is made, as slices of its text", () => {
  // Names, words, numbers and strings of every length from 1 to 40, high bytes included.
  const parts: string[] = [];
  for (let length = 1; length <= 40; length += 1) {
    const body = Array.from({ length }, (_, at) => String.fromCharCode(0x41 + ((length * 31 + at * 89) % 0xbe))).join(
      "",
    );
    const regular = body.replace(/[()<>[\]{}/%\s]/g, "x");
    parts.push(`/${regular}`, regular, "9".repeat(length), `(${regular})`, `<${"4".repeat(length)}>`);
  }
  // A comment after the tokens makes the stream large enough to be cut from its bytes.
  const text = `${parts.join(" ")} Tj\n%${"c".repeat(CODES_SLICE_MIN_LENGTH)}`;
  const bytes = Uint8Array.from(text, (character) => character.charCodeAt(0));
  const expected = (store: ReturnType<typeof tokenizeContentStreamToStore>) =>
    store.toTokens().map((token) => [token.raw, token.value]);
  const fresh = tokenizeContentStreamToStore(bytes);
  const early = expected(fresh);
  const sliced = tokenizeContentStreamToStore(text).toTokens();
  assert.equal(early.length, sliced.length);
  sliced.forEach((token, index) => {
    assert.equal(token.raw, text.slice(token.start, token.end));
    assert.deepEqual(early[index], [token.raw, token.value], token.raw);
  });
  assert.equal(fresh.source, text);
  assert.deepEqual(expected(fresh), early);
});

test("cutting text from codes answers the slice of their text at every start and end", () => {
  const text = Array.from({ length: 48 }, (_, at) => String.fromCharCode((at * 53 + 7) % 256)).join("");
  const codes = Uint8Array.from(text, (character) => character.charCodeAt(0));
  for (let start = 0; start <= text.length; start += 1) {
    for (let end = start; end <= text.length; end += 1)
      assert.equal(sliceCodes(codes, start, end), text.slice(start, end));
  }
});
