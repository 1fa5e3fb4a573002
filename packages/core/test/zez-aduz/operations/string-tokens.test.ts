import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";
import {
  decodePdfContentStringToken,
  decodePdfContentStringTokenBytes,
  extractTextShownByOperation,
} from "../../../src/zez-aduz/operations/string-tokens";
import { tokenizeContentStream } from "../../../src/zez-aduz/syntax/tokenizer";

function bytesOf(source: string): number[] | null {
  const [token] = tokenizeContentStream(source);
  const bytes = decodePdfContentStringTokenBytes(token);
  return bytes === null ? null : [...bytes];
}

const STRING_CASES: [name: string, source: string, bytes: number[] | null][] = [
  ["octal escapes", "(\\101\\102)", [0x41, 0x42]],
  ["octal stops after three digits", "(\\1012)", [0x41, 0x32]],
  ["octal above 255 wraps", "(\\777)", [0xff]],
  ["short octal before a non-digit", "(\\7x\\18)", [0x07, 0x78, 0x01, 0x38]],
  ["named escapes", "(\\n\\r\\t\\b\\f)", [0x0a, 0x0d, 0x09, 0x08, 0x0c]],
  ["escaped delimiters and backslash", "(\\(\\)\\\\n)", [0x28, 0x29, 0x5c, 0x6e]],
  ["an unknown escape drops the backslash", "(\\q)", [0x71]],
  ["backslash LF is a line continuation", "(a\\\nb)", [0x61, 0x62]],
  ["backslash CR is a line continuation", "(a\\\rb)", [0x61, 0x62]],
  ["backslash CR LF drops both bytes", "(a\\\r\nb)", [0x61, 0x62]],
  ["backslash LF CR drops only the LF", "(a\\\n\rb)", [0x61, 0x0d, 0x62]],
  ["a plain end of line stays", "(a\r\nb)", [0x61, 0x0d, 0x0a, 0x62]],
  ["a backslash ending the body of an unclosed string is kept", "(ab\\x", [0x61, 0x62, 0x5c]],
  ["high bytes pass through", "(\x80\x9f\xff)", [0x80, 0x9f, 0xff]],
  ["hex", "<48656C6C6F>", [0x48, 0x65, 0x6c, 0x6c, 0x6f]],
  ["hex with an odd digit count", "<414>", [0x41, 0x40]],
  ["hex ignores whitespace and case", "<4 8\n6c>", [0x48, 0x6c]],
  ["a hex pair starting with a non-digit gives 0", "<zz41>", [0x00, 0x41]],
  ["not a string", "/Name", null],
];

describe("decodePdfContentStringTokenBytes", () => {
  for (const [name, source, expected] of STRING_CASES) test(name, () => assert.deepEqual(bytesOf(source), expected));

  test("decodePdfContentStringToken reads the bytes as Latin-1", () => {
    const [literal, hex, number] = tokenizeContentStream("(\\200\\237) <E9> 5");
    assert.equal(decodePdfContentStringToken(literal), "\x80\x9f");
    assert.equal(decodePdfContentStringToken(hex), "é");
    assert.equal(decodePdfContentStringToken(number), null);
  });
});

describe("extractTextShownByOperation", () => {
  const CASES: [source: string, text: string | null][] = [
    ["(Hello) Tj", "Hello"],
    ["[(Hel) -20 (lo) <21>] TJ", "Hello!"],
    ["(next) '", "next"],
    ['1 2 (spaced) "', "spaced"],
    ["Tj", ""],
    ["5 Tj", ""],
    ["(x) Td", null],
  ];
  for (const [source, text] of CASES) {
    test(source, () => assert.equal(extractTextShownByOperation(parseContentStreamOperations(source)[0]), text));
  }
});
