import assert from "node:assert/strict";
import { test } from "node:test";
import {
  parseContentStreamOperationList,
  parseContentStreamOperationViews,
} from "../../../src/zez-aduz/operations/operation-list";
import { parseContentStreamOperations, parseContentStreamTokens } from "../../../src/zez-aduz/operations/operations";
import { tokenizeContentStream, tokenizeContentStreamToStore } from "../../../src/zez-aduz/syntax/tokenizer";

// Text-heavy pieces, so that operators, operands and inline images mix.
const PIECES = [
  "q",
  "Q",
  "BT",
  "ET",
  "Tj",
  "TJ",
  "'",
  '"',
  "b*",
  "Do",
  "BI",
  "ID",
  "EI",
  " EI ",
  "(s)",
  "<41>",
  "[",
  "]",
  "<<",
  ">>",
  "/N",
  "12",
  "-.5",
  "4.",
  "true",
  "%c\n",
  " ",
  "\n",
  "Tjx",
  "d0",
  "scn",
];

function randomSource(seed: number): string {
  let state = seed;
  const random = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
  let text = "";
  const length = Math.floor(random() * 300);
  while (text.length < length) {
    text +=
      random() < 0.8
        ? `${PIECES[Math.floor(random() * PIECES.length)]} `
        : String.fromCharCode(Math.floor(random() * 256));
  }
  return text;
}

// The list finds operators by the codes the tokenizer stored; the record
// parser compares each word's text with the operator set. They must agree.
test("random sources: the operation list agrees with grouping the token records by operator text", () => {
  for (let seed = 1; seed <= 2000; seed += 1) {
    const source = randomSource(seed);
    const expected = parseContentStreamTokens(tokenizeContentStream(source));
    const list = parseContentStreamOperationList(source);
    assert.equal(list.count, expected.length, JSON.stringify(source));
    assert.deepEqual(list.toOperations(), expected, JSON.stringify(source));
    assert.deepEqual(parseContentStreamOperations(source), expected);
    for (let index = 0; index < list.count; index += 1) {
      assert.equal(list.operatorOf(index), expected[index].operator);
      assert.equal(list.operandCountOf(index), expected[index].operands.length);
      assert.deepEqual([list.startOf(index), list.endOf(index)], [expected[index].start, expected[index].end]);
    }
  }
});

test("operands are read by index without building records", () => {
  const source = "1 0 0 1 4. 5 cm /Im1 Do q [(a) -20 (b)] TJ";
  const list = parseContentStreamOperationList(tokenizeContentStreamToStore(source));
  assert.deepEqual(
    Array.from({ length: list.count }, (_, index) => list.operatorOf(index)),
    ["cm", "Do", "q", "TJ"],
  );
  const cm = 0;
  assert.deepEqual(
    Array.from({ length: list.operandCountOf(cm) }, (_, operand) =>
      list.tokens.numberOf(list.operandTokenOf(cm, operand)),
    ),
    [1, 0, 0, 1, 4, 5],
  );
  assert.equal(list.tokens.rawOf(list.operandTokenOf(1, 0)), "/Im1");
  assert.equal(list.operandCountOf(2), 0);
  assert.equal(source.slice(list.startOf(2), list.endOf(2)), "q");
  assert.equal(source.slice(list.startOf(3), list.endOf(3)), "[(a) -20 (b)] TJ");
});

// The engines' walks read these views where they read records: each must
// answer what the record of the same operation holds, read in any order,
// and keep its operand list once made (callers compare tokens by identity).
test("random sources: the lazy operation views answer the records' operators, offsets and operands", () => {
  for (let seed = 1; seed <= 2000; seed += 1) {
    const source = randomSource(seed);
    const expected = parseContentStreamOperations(source);
    const views = parseContentStreamOperationViews(source);
    assert.equal(views.length, expected.length, JSON.stringify(source));
    // Operands of the odd operations first, then everything in order.
    for (let index = 1; index < views.length; index += 2) {
      assert.deepEqual(views[index].operands, expected[index].operands);
    }
    views.forEach((view, index) => {
      const { operator, start, end } = view;
      assert.deepEqual({ operator, operands: view.operands, start, end }, expected[index], JSON.stringify(source));
      assert.equal(view.operands, view.operands);
    });
  }
});

// The walks parse decoded bytes and read one view at a time, before any
// source text is made: each must answer what the record made from the text does.
test("random byte sources: views made one at a time from a list answer the records, source text unmade", () => {
  for (let seed = 1; seed <= 1000; seed += 1) {
    const source = randomSource(seed);
    const expected = parseContentStreamOperations(source);
    const list = parseContentStreamOperationList(Uint8Array.from(source, (character) => character.charCodeAt(0)));
    assert.equal(list.count, expected.length, JSON.stringify(source));
    for (let index = list.count - 1; index >= 0; index -= 1) {
      const view = list.view(index);
      const { operator, start, end } = view;
      assert.deepEqual({ operator, operands: view.operands, start, end }, expected[index], JSON.stringify(source));
    }
    assert.equal(list.source, source);
  }
});

// Views make operand records again when another operation's were read in
// between: each read must still answer its own operation, and operands a
// caller set must stay set.
test("operation views answer their own operands when reads alternate, and keep operands set on them", () => {
  const source = "/F1 12 Tf [(a) -20 (b)] TJ 1 0 0 1 5 6 cm (c) Tj";
  const expected = parseContentStreamOperations(source);
  const views = parseContentStreamOperationViews(source);
  for (const [first, second] of [
    [0, 1],
    [1, 0],
    [3, 1],
    [2, 3],
  ]) {
    const before = views[first].operands;
    assert.deepEqual(views[second].operands, expected[second].operands);
    assert.deepEqual(views[first].operands, expected[first].operands);
    assert.deepEqual(before, expected[first].operands);
  }
  const replaced = [{ kind: "number" as const, raw: "7", value: 7, start: 0, end: 1 }];
  views[1].operands = replaced;
  assert.deepEqual(views[0].operands, expected[0].operands);
  assert.equal(views[1].operands, replaced);
  assert.deepEqual(views[2].operands, expected[2].operands);
});
