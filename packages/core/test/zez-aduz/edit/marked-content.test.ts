import assert from "node:assert/strict";
import { test } from "node:test";
import {
  MarkedContentNesting,
  planMarkedContentTextRemoval,
  stripMarkedContentTextProperties,
} from "../../../src/zez-aduz/edit/marked-content";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";

function stream(source: string) {
  return { decodedSource: source, operations: parseContentStreamOperations(source) };
}

function indexOfOperator(source: string, operator: string, nth = 0): number {
  return stream(source)
    .operations.map((operation, index) => [operation.operator, index] as const)
    .filter(([name]) => name === operator)[nth][1];
}

test("the printed-text entries are cut from an inline property list, tag, /MCID and other entries kept", () => {
  const cases: [string, string][] = [
    ["/Span << /MCID 3 /ActualText (old words) >> BDC", "/Span << /MCID 3  >> BDC"],
    ["/Span <</Alt <FEFF0041> /Lang (en) /E (expanded)>>BDC", "/Span << /Lang (en) >>BDC"],
    ["/P << /Actual#54ext [(a) (b)] /MCID 0 /Nested << /E (x) >> >> BDC", "/P <<  /MCID 0 /Nested << /E (x) >> >> BDC"],
  ];
  for (const [source, expected] of cases) {
    const { decodedSource, operations } = stream(source);
    assert.deepEqual(stripMarkedContentTextProperties(decodedSource, operations[0]), {
      kind: "rewritten",
      source: expected,
    });
    assert.equal(parseContentStreamOperations(expected).length, 1);
  }
});

test("a BMC, a list without the keys and a malformed list stay as they are; a named list is reported", () => {
  for (const source of ["/Span BMC", "/Span << /MCID 3 >> BDC", "/Span << /ActualText >> BDC", "/Span 12 BDC"]) {
    const { decodedSource, operations } = stream(source);
    assert.deepEqual(stripMarkedContentTextProperties(decodedSource, operations[0]), { kind: "unchanged" }, source);
  }
  const { decodedSource, operations } = stream("/OC /oc#31 BDC");
  assert.deepEqual(stripMarkedContentTextProperties(decodedSource, operations[0]), {
    kind: "named",
    tag: "OC",
    name: "oc1",
  });
});

test("nesting carries open sequences across the streams of one array and ignores a stray EMC", () => {
  const first = stream("EMC /A << /ActualText (x) >> BDC /B BMC (one) Tj EMC");
  const second = stream("(two) Tj EMC (three) Tj");
  const nesting = new MarkedContentNesting([first, second]);
  assert.deepEqual(nesting.enclosing({ streamIndex: 0, operationIndex: 3 }), [
    { streamIndex: 0, operationIndex: 2 },
    { streamIndex: 0, operationIndex: 1 },
  ]);
  assert.deepEqual(nesting.enclosing({ streamIndex: 1, operationIndex: 0 }), [{ streamIndex: 0, operationIndex: 1 }]);
  assert.deepEqual(nesting.enclosing({ streamIndex: 1, operationIndex: 2 }), []);
});

test("the plan edits every enclosing BDC once and refuses a named list that carries text", () => {
  const source = "/P << /ActualText (Total due) >> BDC /Span << /Alt (x) /MCID 1 >> BDC (Total) Tj (due) Tj EMC EMC";
  const streams = [stream(source)];
  const nesting = new MarkedContentNesting(streams);
  const shows = [indexOfOperator(source, "Tj", 0), indexOfOperator(source, "Tj", 1)];
  const removal = planMarkedContentTextRemoval(
    streams,
    nesting,
    shows.map((operationIndex) => ({ streamIndex: 0, operationIndex })),
    () => false,
  );
  assert.equal(removal.refused, undefined);
  assert.deepEqual(
    [...(removal.edits.get(0) ?? [])],
    [
      [1, "/Span <<  /MCID 1 >> BDC"],
      [0, "/P <<  >> BDC"],
    ],
  );

  const named = [stream("/Span /MC0 BDC (secret) Tj EMC /OC /oc1 BDC (kept) Tj EMC")];
  const asked: string[] = [];
  const carry = (_: number, name: string): boolean => {
    asked.push(name);
    return name === "MC0";
  };
  const refusal = planMarkedContentTextRemoval(
    named,
    new MarkedContentNesting(named),
    [
      { streamIndex: 0, operationIndex: 1 },
      { streamIndex: 0, operationIndex: 4 },
    ],
    carry,
  );
  assert.deepEqual(refusal.refused, { tag: "Span", name: "MC0" });
  assert.deepEqual(asked, ["MC0"]);
  const optional = planMarkedContentTextRemoval(
    named,
    new MarkedContentNesting(named),
    [{ streamIndex: 0, operationIndex: 4 }],
    carry,
  );
  assert.equal(optional.refused, undefined);
  assert.equal(optional.edits.size, 0);
});
