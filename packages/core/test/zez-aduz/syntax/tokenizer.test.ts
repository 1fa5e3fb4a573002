import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { latin1BytesToString, latin1StringToBytes } from "../../../src/zez-aduz/syntax/latin1";
import { type ContentStreamToken, tokenizeContentStream } from "../../../src/zez-aduz/syntax/tokenizer";

type Expected = [kind: ContentStreamToken["kind"], raw: string, value?: string | number];

function summarize(tokens: ContentStreamToken[]): Expected[] {
  return tokens.map((token) =>
    token.value === undefined ? [token.kind, token.raw] : [token.kind, token.raw, token.value],
  );
}

const CASES: [name: string, source: string, expected: Expected[]][] = [
  [
    "integers, reals and signs",
    "12 -3.5 +.25 .5 -.5 0 007",
    [
      ["number", "12", 12],
      ["number", "-3.5", -3.5],
      ["number", "+.25", 0.25],
      ["number", ".5", 0.5],
      ["number", "-.5", -0.5],
      ["number", "0", 0],
      ["number", "007", 7],
    ],
  ],
  [
    "a trailing point is a real number",
    "4. -4. +0.",
    [
      ["number", "4.", 4],
      ["number", "-4.", -4],
      ["number", "+0.", 0],
    ],
  ],
  [
    "exponents, lone signs and points are words",
    "1e3 - . +- 1.2.3",
    [
      ["word", "1e3", "1e3"],
      ["word", "-", "-"],
      ["word", ".", "."],
      ["word", "+-", "+-"],
      ["word", "1.2.3", "1.2.3"],
    ],
  ],
  [
    "names keep #xx escapes and stop at delimiters",
    "/F1 /A#20B/C / /D(x)",
    [
      ["name", "/F1", "F1"],
      ["name", "/A#20B", "A#20B"],
      ["name", "/C", "C"],
      ["name", "/", ""],
      ["name", "/D", "D"],
      ["literalString", "(x)", "x"],
    ],
  ],
  [
    "literal strings nest and escape parentheses",
    "(a(b)c) (a\\)b) (\\\\) (x\\(y)",
    [
      ["literalString", "(a(b)c)", "a(b)c"],
      ["literalString", "(a\\)b)", "a\\)b"],
      ["literalString", "(\\\\)", "\\\\"],
      ["literalString", "(x\\(y)", "x\\(y"],
    ],
  ],
  ["an unclosed literal string runs to the end", "(abc Tj", [["literalString", "(abc Tj", "abc T"]]],
  [
    "hex strings, empty and unclosed",
    "<48656C6C6F> <> <41 4",
    [
      ["hexString", "<48656C6C6F>", "48656C6C6F"],
      ["hexString", "<>", ""],
      ["hexString", "<41 4", "41 "],
    ],
  ],
  [
    "dictionaries and arrays",
    "<</A [1 (x)]>>",
    [
      ["dictStart", "<<"],
      ["name", "/A", "A"],
      ["arrayStart", "["],
      ["number", "1", 1],
      ["literalString", "(x)", "x"],
      ["arrayEnd", "]"],
      ["dictEnd", ">>"],
    ],
  ],
  [
    "comments end at CR or LF and make no token",
    "q % comment ( [\rQ %x\n1",
    [
      ["word", "q", "q"],
      ["word", "Q", "Q"],
      ["number", "1", 1],
    ],
  ],
  ["stray closers are skipped", ") } { > >", []],
  [
    "every whitespace class separates",
    "a\x00b\tc\fd\re\nf g",
    [
      ["word", "a", "a"],
      ["word", "b", "b"],
      ["word", "c", "c"],
      ["word", "d", "d"],
      ["word", "e", "e"],
      ["word", "f", "f"],
      ["word", "g", "g"],
    ],
  ],
  [
    "delimiters end bare tokens",
    "Tj(x)12[3]true/N{4}",
    [
      ["word", "Tj", "Tj"],
      ["literalString", "(x)", "x"],
      ["number", "12", 12],
      ["arrayStart", "["],
      ["number", "3", 3],
      ["arrayEnd", "]"],
      ["word", "true", "true"],
      ["name", "/N", "N"],
      ["number", "4", 4],
    ],
  ],
  [
    "inline image data with EI inside it",
    "BI /W 2 ID ab\x00EIxEI \xffEI EI Q",
    [
      ["word", "BI", "BI"],
      ["name", "/W", "W"],
      ["number", "2", 2],
      ["word", "ID", "ID"],
      ["inlineImageData", "ab\x00EIxEI \xffEI ", "ab\x00EIxEI \xffEI "],
      ["word", "EI", "EI"],
      ["word", "Q", "Q"],
    ],
  ],
  [
    "inline image data keeps a leading NUL or space byte",
    "ID \x00 \x01 EI",
    [
      ["word", "ID", "ID"],
      ["inlineImageData", "\x00 \x01 ", "\x00 \x01 "],
      ["word", "EI", "EI"],
    ],
  ],
  [
    "EI right after ID makes no data token",
    "ID EI Q",
    [
      ["word", "ID", "ID"],
      ["word", "EI", "EI"],
      ["word", "Q", "Q"],
    ],
  ],
  [
    "EI may be followed by a delimiter or the end",
    "ID xy EI/A ID z EI",
    [
      ["word", "ID", "ID"],
      ["inlineImageData", "xy ", "xy "],
      ["word", "EI", "EI"],
      ["name", "/A", "A"],
      ["word", "ID", "ID"],
      ["inlineImageData", "z ", "z "],
      ["word", "EI", "EI"],
    ],
  ],
  [
    "ID without a free-standing EI leaves ordinary tokens",
    "ID (a) xEI EIx 5",
    [
      ["word", "ID", "ID"],
      ["literalString", "(a)", "a"],
      ["word", "xEI", "xEI"],
      ["word", "EIx", "EIx"],
      ["number", "5", 5],
    ],
  ],
];

describe("tokenizeContentStream", () => {
  for (const [name, source, expected] of CASES) {
    test(name, () => {
      const tokens = tokenizeContentStream(source);
      assert.deepEqual(summarize(tokens), expected);
      for (const token of tokens) assert.equal(token.raw, source.slice(token.start, token.end));
    });
  }

  test("bytes are read one character per byte, 0x80-0x9F included", () => {
    const bytes = Uint8Array.from([0x28, 0x80, 0x9f, 0xff, 0x29, 0x20, 0x2f, 0x85, 0x41]);
    const tokens = tokenizeContentStream(bytes);
    assert.deepEqual(summarize(tokens), [
      ["literalString", "(\x80\x9f\xff)", "\x80\x9f\xff"],
      ["name", "/\x85A", "\x85A"],
    ]);
  });

  test("Latin-1 text and bytes convert both ways for all 256 values and long inputs", () => {
    const bytes = Uint8Array.from({ length: 100_000 }, (_, index) => (index * 7) % 256);
    const text = latin1BytesToString(bytes);
    assert.equal(text.length, bytes.length);
    assert.equal(text.charCodeAt((0x80 / 7) * 7), 0x80);
    assert.deepEqual(latin1StringToBytes(text), bytes);
  });
});

// A small seeded generator, so a failing run can be repeated.
function mulberry32(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let mixed = Math.imul(state ^ (state >>> 15), 1 | state);
    mixed = (mixed + Math.imul(mixed ^ (mixed >>> 7), 61 | mixed)) ^ mixed;
    return ((mixed ^ (mixed >>> 14)) >>> 0) / 4294967296;
  };
}

// Syntax-heavy alphabet, so that strings, hex, comments and inline images occur often.
const SYNTAX_PIECES = [
  "(",
  ")",
  "<",
  ">",
  "<<",
  ">>",
  "[",
  "]",
  "{",
  "}",
  "/",
  "%",
  "\\",
  " ",
  "\n",
  "\r",
  "\x00",
  "ID",
  "EI",
  " EI ",
  "1",
  "-",
  ".",
  "4.",
  "Tj",
  "q",
  "BI",
];

function randomSource(random: () => number): string {
  let text = "";
  const length = Math.floor(random() * 400);
  while (text.length < length) {
    text +=
      random() < 0.5
        ? SYNTAX_PIECES[Math.floor(random() * SYNTAX_PIECES.length)]
        : String.fromCharCode(Math.floor(random() * 256));
  }
  return text;
}

// What lies between tokens: whitespace, comments, stray closers.
function assertGapIsSkippable(source: string, from: number, to: number): void {
  for (let index = from; index < to; index += 1) {
    const character = source[index];
    if (character === "%") {
      while (index + 1 < to && source[index + 1] !== "\n" && source[index + 1] !== "\r") index += 1;
      continue;
    }
    assert.ok(" \n\r\t\f\x00)>{}".includes(character), `unexpected skipped ${JSON.stringify(character)} at ${index}`);
  }
}

test("random sources: tokens are ordered exact slices and only skippable text lies between", () => {
  const random = mulberry32(20261215);
  for (let round = 0; round < 3000; round += 1) {
    const source = randomSource(random);
    const tokens = tokenizeContentStream(latin1StringToBytes(source));
    let previousEnd = 0;
    for (const token of tokens) {
      assert.ok(token.start >= previousEnd && token.end > token.start, `token order in ${JSON.stringify(source)}`);
      assert.equal(token.raw, source.slice(token.start, token.end));
      if (token.kind === "number") assert.equal(token.value, Number(token.raw));
      if (token.kind !== "inlineImageData") assertGapIsSkippable(source, previousEnd, token.start);
      previousEnd = token.end;
    }
    assertGapIsSkippable(source, previousEnd, source.length);
  }
});

// A quadratic EI search would need minutes for this many stray IDs; the
// timeout catches it without depending on the machine's speed.
test("a stream of stray closers and stray IDs terminates in linear time", { timeout: 60_000 }, () => {
  assert.deepEqual(tokenizeContentStream(")}>".repeat(200_000)), []);
  const tokens = tokenizeContentStream("ID xEI ".repeat(200_000));
  assert.equal(tokens.length, 400_000);
});
