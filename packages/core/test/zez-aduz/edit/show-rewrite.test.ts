import assert from "node:assert/strict";
import { test } from "node:test";
import { rewriteShowOperationEdits, rewriteTextShowingOperation } from "../../../src/zez-aduz/edit/show-rewrite";
import { isRewriteableTextShowingOperator } from "../../../src/zez-aduz/edit/show-elements";
import { decodePdfContentStringTokenBytes } from "../../../src/zez-aduz/operations/string-tokens";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";
import { singleOperation, widthTableCodec } from "./codec-fixtures";

const helveticaLike = widthTableCodec({ a: 556, b: 500, c: 500, " ": 278, H: 722, e: 556, l: 222, o: 556 });

test("a rewrite writes only the changed codes and keeps the stored bytes and TJ numbers around them", () => {
  const cases: [string, string, string][] = [
    ["(The cat sat) Tj", "The tiger sat", "(The tiger sat) Tj"],
    ["[(Hel) -20 (lo)] TJ", "Hi", "(Hi) Tj"],
    // A typeset line whose word spaces are numbers: replacing one word keeps them all.
    ["[(The) -250 (quick) -250 (brown)] TJ", "Theslowbrown", "[(The) -250 (slow) -250 (brown)] TJ"],
    // Untouched strings keep their exact source, escapes and hex included.
    ["[(a\\051b) 120 <6364> -80 (ef)] TJ", "a)bcdXY", "[(a\\051b) 120 <6364> -80 (XY)] TJ"],
    ["<48656C6C6F> Tj", "Help", "<48656C70> Tj"],
    ['1 2.5 (abc) "', "abd", '1 2.5 (abd) "'],
    ["(x)   '", "(y)", "(\\(y\\))   '"],
  ];
  for (const [source, text, expected] of cases) {
    const { operation } = singleOperation(source);
    assert.equal(rewriteTextShowingOperation(source, operation, text, undefined), expected, source);
  }
});

test("replacement text is encoded by the font's codec, or as Latin-1 with the sentence naming the code unit", () => {
  const { source, operation } = singleOperation("(price 5) Tj");
  const euro = {
    ...widthTableCodec({}),
    encodeText: (text: string) => Uint8Array.from(text, (c) => (c === "€" ? 128 : c.charCodeAt(0))),
  };
  assert.equal(rewriteTextShowingOperation(source, operation, "price €5", euro), "(price \\2005) Tj");
  assert.throws(() => rewriteTextShowingOperation(source, operation, "price Ā5", undefined), {
    message: "zez-aduz text rewrite can only encode Latin-1 stream replacements right now; encountered U+0100.",
  });
  assert.throws(() => rewriteTextShowingOperation(source, operation, "price Ā5", helveticaLike), {
    message:
      'zez-aduz text rewrite could not encode replacement text for Tj: character "Ā" is not present in the test font.',
  });
  const tj = singleOperation("[(price) -250 (5)] TJ");
  assert.throws(() => rewriteTextShowingOperation(tj.source, tj.operation, "priceĀ", helveticaLike), {
    message:
      'zez-aduz text rewrite could not encode replacement text for TJ: character "Ā" is not present in the test font.',
  });
});

test("operations that cannot be rewritten are named in the rewrite's sentences", () => {
  const cases: [string, string][] = [
    ["Tj", "Text-show operator Tj is missing its string operand."],
    ["/F1 Tj", "Text-show operator Tj uses unsupported operand kind name."],
    ["[1 2] TJ", "TJ operator is missing rewriteable string operands."],
    ["1 0 0 1 0 0 Tm", "Unsupported text-show operator Tm."],
  ];
  for (const [source, message] of cases) {
    assert.throws(
      () => rewriteTextShowingOperation(source, singleOperation(source).operation, "x", undefined),
      { message },
      source,
    );
  }
  const rewriteable = ["(a) Tj", "(a) '", '1 2 (a) "', "[(a) -3 <62>] TJ"];
  const not = ["[(a) /X] TJ", "[1 2] TJ", "(a) 1 Tj", "Tj", "(a) Td"];
  for (const source of rewriteable)
    assert.equal(isRewriteableTextShowingOperator(singleOperation(source).operation), true, source);
  for (const source of not)
    assert.equal(isRewriteableTextShowingOperator(singleOperation(source).operation), false, source);
});

test("a width-keeping deletion leaves a gap of the deleted advance, spacing included, and keeps the rest in place", () => {
  const spacing = { charSpacing: 0.5, wordSpacing: 2, fontSize: 10 };
  const cases: [string, [number, number][], string][] = [
    // b: 500 + 0.5 × 1000 / 10.
    ["(abc) Tj", [[1, 2]], "[(a) -550 (c)] TJ"],
    // The space takes Tw too: 278 + (0.5 + 2) × 100; the gap joins the number beside it.
    ["[(a ) -100 (b)] TJ", [[1, 2]], "[(a) -628 (b)] TJ"],
    ["(abc) '", [[0, 1]], "T* [-606 (bc)] TJ"],
    ['3 0.5 (abc) "', [[2, 3]], "3 Tw 0.5 Tc T* [(ab) -550] TJ"],
    // Two deletions in one operation, one of them at its end.
    [
      "[(Hello) 40 (abc)] TJ",
      [
        [0, 1],
        [6, 8],
      ],
      "[-772 (ello) 40 (a) -1100] TJ",
    ],
  ];
  for (const [source, ranges, expected] of cases) {
    const edits = ranges.map(([start, end]) => ({ start, end, replacement: "", keepWidth: true }));
    assert.equal(
      rewriteShowOperationEdits(source, singleOperation(source).operation, helveticaLike, edits, spacing),
      expected,
      source,
    );
  }
});

test("word spacing goes only to the one-byte code 32, never to a two-byte code that reads as a space", () => {
  const twoByte = {
    ...widthTableCodec({}),
    segmentBytes: (bytes: Uint8Array) =>
      Array.from({ length: bytes.length / 2 }, (_, index) => {
        const pair = bytes.subarray(index * 2, index * 2 + 2);
        return { text: pair[1] === 0x20 ? " " : String.fromCharCode(pair[1]), bytes: pair, advanceWidth: 250 };
      }),
  };
  const source = "<00410020> Tj";
  const edits = [{ start: 1, end: 2, replacement: "", keepWidth: true }];
  assert.equal(
    rewriteShowOperationEdits(source, singleOperation(source).operation, twoByte, edits, {
      charSpacing: 0,
      wordSpacing: 5,
      fontSize: 10,
    }),
    "[<0041> -250] TJ",
  );
});

test("a deletion whose glyph width is unknown is refused, never shifted or dropped", () => {
  const source = "(axc) Tj";
  const edits = [{ start: 1, end: 2, replacement: "", keepWidth: true }];
  assert.throws(
    () =>
      rewriteShowOperationEdits(source, singleOperation(source).operation, helveticaLike, edits, {
        charSpacing: 0,
        wordSpacing: 0,
        fontSize: 12,
      }),
    {
      message:
        'zez-aduz text rewrite cannot remove "x" without moving the rest of the line: its font does not give' +
        " the width of every deleted glyph.",
    },
  );
  assert.throws(
    () =>
      rewriteShowOperationEdits(source, singleOperation(source).operation, undefined, edits, {
        charSpacing: 0,
        wordSpacing: 0,
        fontSize: 12,
      }),
    /without moving the rest of the line/u,
  );
});

test("the rewritten operation parses back to the same bytes for every code it kept", () => {
  const source = "[(\\(x\\)) -12.5 <00FF7F> 3 (\\\\\\r)] TJ";
  const { operation } = singleOperation(source);
  const rewritten = rewriteTextShowingOperation(source, operation, "(x)\u0000Z\u007f\\\r", undefined);
  const [reparsed] = parseContentStreamOperations(rewritten);
  const bytes = reparsed.operands.flatMap((token) => Array.from(decodePdfContentStringTokenBytes(token) ?? []));
  assert.deepEqual(bytes, [0x28, 0x78, 0x29, 0x00, 0x5a, 0x7f, 0x5c, 0x0d]);
  assert.match(rewritten, /-12\.5/u);
  assert.match(rewritten, / 3 /u);
});

test("a deletion also takes a glyph that shows no text when it lies between deleted characters", () => {
  const silent = {
    ...widthTableCodec({}),
    segmentBytes: (bytes: Uint8Array) =>
      Array.from(bytes, (byte) => ({
        text: byte === 0x7e ? "" : String.fromCharCode(byte),
        bytes: Uint8Array.of(byte),
        advanceWidth: 100,
      })),
  };
  const source = "(a~b~c) Tj";
  // Text "abc": deleting "b" keeps the silent glyphs at its edges, deleting "abc" takes them all.
  const cases: [number, number, string][] = [
    [1, 2, "[(a~) -100 (~c)] TJ"],
    [0, 3, "[-500] TJ"],
  ];
  for (const [start, end, expected] of cases) {
    assert.equal(
      rewriteShowOperationEdits(
        source,
        singleOperation(source).operation,
        silent,
        [{ start, end, replacement: "", keepWidth: true }],
        { charSpacing: 0, wordSpacing: 0, fontSize: 10 },
      ),
      expected,
    );
  }
});

/** The text a rewritten operation shows and its total advance in thousandths (glyph widths, gaps, numbers). */
function showResult(rewritten: string, widths: Record<string, number>): { text: string; advance: number } {
  const operations = parseContentStreamOperations(rewritten);
  let text = "";
  let advance = 0;
  for (const operation of operations.filter((entry) => entry.operator === "Tj" || entry.operator === "TJ")) {
    for (const token of operation.operands) {
      const bytes = decodePdfContentStringTokenBytes(token);
      if (bytes) {
        for (const byte of bytes) {
          text += String.fromCharCode(byte);
          advance += widths[String.fromCharCode(byte)];
        }
      } else if (token.kind === "number") advance -= token.value as number;
    }
  }
  return { text, advance };
}

test("random TJ arrays: deletions keep the total advance, replacements show exactly the edited text", () => {
  const widths: Record<string, number> = { a: 500, b: 600, c: 250, "(": 333, ")": 333, "\\": 278, " ": 278 };
  const codec = widthTableCodec(widths);
  const letters = Object.keys(widths);
  let seed = 12345;
  const random = (limit: number): number => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % limit;
  };
  const escape = (text: string): string => text.replace(/[\\()]/gu, (character) => `\\${character}`);
  for (let round = 0; round < 300; round += 1) {
    const parts: string[] = [];
    let text = "";
    let advance = 0;
    for (let index = 0, count = 1 + random(4); index < count; index += 1) {
      const piece = Array.from({ length: random(5) }, () => letters[random(letters.length)]).join("");
      parts.push(`(${escape(piece)})`);
      text += piece;
      for (const character of piece) advance += widths[character];
      if (random(2) === 1) {
        const kern = random(400) - 200;
        parts.push(String(kern));
        advance -= kern;
      }
    }
    if (text.length === 0) continue;
    const source = `[${parts.join(" ")}] TJ`;
    const start = random(text.length);
    const end = start + 1 + random(text.length - start);
    const deletion = rewriteShowOperationEdits(
      source,
      singleOperation(source).operation,
      codec,
      [{ start, end, replacement: "", keepWidth: true }],
      { charSpacing: 0, wordSpacing: 0, fontSize: 12 },
    );
    const deleted = showResult(deletion, widths);
    assert.equal(deleted.text, text.slice(0, start) + text.slice(end), source);
    assert.ok(Math.abs(deleted.advance - advance) < 1e-6, `${source} → ${deletion}`);
    const replacement = letters[random(letters.length)].repeat(random(3));
    const replaced = rewriteShowOperationEdits(source, singleOperation(source).operation, codec, [
      { start, end, replacement },
    ]);
    assert.equal(
      showResult(replaced, widths).text,
      text.slice(0, start) + replacement + text.slice(end),
      `${source} → ${replaced}`,
    );
  }
});

test("a replacement that moves its line takes an excess past the line's end from word spaces, then Tz to 90 %, then runs on", () => {
  // "a" (556) becomes "Hello" (2278): the line grows by 1722 thousandths.
  const source = "[(a) -400 (b) -400 (c)] TJ";
  const edits = [{ start: 0, end: 1, replacement: "Hello", keepWidth: true }];
  const cases: Array<{ allowance: number; scale?: number; written: RegExp; moved: number; overrun: number }> = [
    { allowance: Infinity, written: /^\[\(Hello\) -400 \(b\) -400 \(c\)\] TJ$/u, moved: 1722, overrun: 0 },
    // 320 over: each -400 space gives at most 40 %, 160.
    { allowance: 1402, written: /^\[\(Hello\) -240 \(b\) -240 \(c\)\] TJ$/u, moved: 1402, overrun: 0 },
    // 420 over: the spaces give 320, Tz the last 100 (2178 / 2278 of the width).
    {
      allowance: 1302,
      written: /^ 95\.6\d* Tz \[\(Hello\)\] TJ 100 Tz \[-240 \(b\) -240 \(c\)\] TJ$/u,
      moved: 1302,
      overrun: 0,
    },
    // No room at all: spaces 320, Tz 90 % takes 227.8, the rest runs on.
    {
      allowance: 0,
      written: /^ 90 Tz \[\(Hello\)\] TJ 100 Tz \[-240 \(b\) -240 \(c\)\] TJ$/u,
      moved: 1174.2,
      overrun: 1174.2,
    },
    // Under a Tz of 80 in force the word is never condensed further.
    { allowance: 0, scale: 80, written: /^\[\(Hello\) -240 \(b\) -240 \(c\)\] TJ$/u, moved: 1402, overrun: 1402 },
  ];
  for (const { allowance, scale, written, moved, overrun } of cases) {
    const lineShift = { allowance, moved: 0, overrun: 0 };
    const rewritten = rewriteShowOperationEdits(source, singleOperation(source).operation, helveticaLike, edits, {
      charSpacing: 0,
      wordSpacing: 0,
      fontSize: 10,
      ...(scale === undefined ? {} : { horizontalScale: scale }),
      lineShift,
    });
    assert.match(rewritten, written, `room ${allowance}`);
    assert.ok(Math.abs(lineShift.moved - moved) < 0.01, `moved ${lineShift.moved}, room ${allowance}`);
    assert.ok(Math.abs(lineShift.overrun - overrun) < 0.01, `overrun ${lineShift.overrun}, room ${allowance}`);
    const scales = [...rewritten.matchAll(/([\d.]+) Tz/gu)].map((found) => Number(found[1]));
    assert.ok(
      scales.every((value) => value >= 90),
      `no Tz below 90: ${scales}`,
    );
  }
  // A shorter word moves the line back and leaves no gap.
  const shorter = "[(Hello) -400 (b)] TJ";
  const lineShift = { allowance: 0, moved: 0, overrun: 0 };
  assert.equal(
    rewriteShowOperationEdits(
      shorter,
      singleOperation(shorter).operation,
      helveticaLike,
      [{ start: 0, end: 5, replacement: "a", keepWidth: true }],
      { charSpacing: 0, wordSpacing: 0, fontSize: 10, lineShift },
    ),
    "[(a) -400 (b)] TJ",
  );
  assert.equal(lineShift.moved, -1722);
});
