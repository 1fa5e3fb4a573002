// The page rewrite's shifts on a hand-made alignment over real streams:
// which positioning operator each group after a change moves by, and the
// refusals when a group has none.

import assert from "node:assert/strict";
import { test } from "node:test";
import { rewriteAlignedPageText } from "../../../src/zez-aduz/edit/page-rewrite";
import type { TextMutation } from "../../../src/zez-aduz/edit/replacement-partition";
import { parseContentStreamOperations } from "../../../src/zez-aduz/operations/operations";
import { PDFDocument } from "../../../src/zez-aduz/streams/pdf-library";
import type { AlignedTextGroup, PageAlignment } from "../../../src/zez-aduz/text/page-alignment";
import type { StreamPlan } from "../../../src/zez-aduz/text/page-text-operations";
import { spliceReplacements } from "./edit-fixtures";

const pdfDoc = await PDFDocument.create();

/** An alignment of one stream whose Tj operations are each one group, placed at the given x on one baseline. */
function alignmentOf(source: string, xs: number[], y = 700): PageAlignment {
  const plan: StreamPlan = {
    entry: {
      streamIndex: 0,
      stream: pdfDoc.context.flateStream(source),
      container: { kind: "direct", page: pdfDoc.context.obj({}) },
    },
    decodedSource: source,
    operations: parseContentStreamOperations(source),
    operationReplacements: new Map(),
  };
  const shows = plan.operations
    .map((operation, index) => ({ operation, index }))
    .filter(({ operation }) => operation.operator === "Tj");
  let offset = 0;
  const groups: AlignedTextGroup[] = shows.map(({ operation, index }, groupIndex) => {
    const text = operation.operands[0].value as string;
    const group: AlignedTextGroup = {
      page: 1,
      text,
      unverifiedText: false,
      textItemIndexes: [groupIndex],
      start: offset,
      end: offset + text.length,
      x: xs[groupIndex],
      width: 6 * text.length,
      endX: xs[groupIndex] + 6 * text.length,
      y,
      endY: y,
      fontSize: 12,
      directionX: 1,
      directionY: 0,
      measurementProfile: { horizontalScale: 100, charSpacing: 0, wordSpacing: 0, calibration: 1 },
      showOperations: [
        {
          streamPlanIndex: 0,
          operationIndex: index,
          text,
          operator: "Tj",
          horizontalScale: 100,
          charSpacing: 0,
          wordSpacing: 0,
          fontSize: 12,
        },
      ],
    };
    offset = group.end + 1;
    return group;
  });
  return {
    pageNumber: 4,
    streamPlans: [plan],
    groups,
    pageText: groups.map((group) => group.text).join(" "),
    formUseCounts: new Map(),
  };
}

const mutation = (
  groupIndex: number,
  start: number,
  end: number,
  replacement: string,
  widthDelta: number,
  positionShift?: number,
): TextMutation => ({
  groupIndex,
  start,
  end,
  replacement,
  widthDelta,
  ...(positionShift === undefined ? {} : { positionShift }),
});

test("groups after a change on its line move by the carry-over; later spans of a run by their position shift", () => {
  const source = "BT 72 700 Td (Total) Tj 40 0 Td (due) Tj 40 0 Td (now) Tj ET BT 72 680 Td (next) Tj ET";
  const alignment = alignmentOf(source, [72, 112, 152, 72], 700);
  alignment.groups[3].y = 680;
  alignment.groups[3].endY = 680;
  const mutations = [mutation(0, 0, 5, "Grand", 4), mutation(1, 0, 3, "sum", 2, 4)];
  const warnings: string[] = [];
  assert.equal(rewriteAlignedPageText(alignment, mutations, new Map([[1, 6]]), warnings), undefined);
  // due: its own position shift of 4; now: the run's carry-over 6, relative to the line due moved by 4.
  assert.equal(
    spliceReplacements(alignment.streamPlans[0]),
    "BT 72 700 Td (Grand) Tj 44 0 Td (sum) Tj 42 0 Td (now) Tj ET BT 72 680 Td (next) Tj ET",
  );
  assert.deepEqual(warnings, []);
});

test("a group that draws on from the text before it needs no operator; one that cannot moves nothing and is refused", () => {
  const inheriting = alignmentOf("BT 72 700 Td (Total) Tj ( due) Tj ET", [72, 102]);
  assert.equal(rewriteAlignedPageText(inheriting, [mutation(0, 0, 5, "Sum", -12)], new Map([[0, -12]]), []), undefined);
  assert.equal(spliceReplacements(inheriting.streamPlans[0]), "BT 72 700 Td (Sum) Tj ( due) Tj ET");
  // A text object placed by the CTM alone (as browsers write them) takes a Td after its BT.
  const placed = alignmentOf("BT 72 700 Td (Total) Tj ET BT (due) Tj ET", [72, 112]);
  assert.equal(rewriteAlignedPageText(placed, [mutation(0, 0, 5, "Sum", -12)], new Map([[0, -12]]), []), undefined);
  assert.equal(spliceReplacements(placed.streamPlans[0]), "BT 72 700 Td (Sum) Tj ET BT -12 0 Td (due) Tj ET");
  const blocked = alignmentOf("BT 72 700 Td (Total) Tj ET BT 0 TL T* (due) Tj ET", [72, 112]);
  assert.equal(
    rewriteAlignedPageText(blocked, [mutation(0, 0, 5, "Sum", -12)], new Map([[0, -12]]), []),
    "Page 4 group 2 needs a carry-over position shift, but zez-aduz could not find an adjustable positioning operator for it.",
  );
  assert.equal(blocked.streamPlans[0].operationReplacements.size, 0);
  const intra = alignmentOf("BT 72 700 Td (Total) Tj ET BT 0 TL T* (due) Tj ET", [72, 112]);
  assert.equal(
    rewriteAlignedPageText(intra, [mutation(0, 0, 5, "Sum", 0), mutation(1, 0, 3, "x", 0, 3)], new Map(), []),
    "Page 4 group 2 needs an intra-run position shift, but zez-aduz could not find an adjustable positioning operator for it.",
  );
});

test("a deletion moves nothing: no shift, the deleted width kept as a gap", () => {
  const alignment = alignmentOf("BT /F1 12 Tf 72 700 Td (Total) Tj 40 0 Td (due) Tj ET", [72, 112]);
  const codec = {
    decodeBytes: () => "",
    segmentBytes: (bytes: Uint8Array) =>
      Array.from(bytes, (byte) => ({
        text: String.fromCharCode(byte),
        bytes: Uint8Array.of(byte),
        advanceWidth: 500,
      })),
    encodeText: () => undefined,
    explainEncodingFailure: () => undefined,
  };
  alignment.groups[0].showOperations[0].fontCodec = codec;
  const deletion = { ...mutation(0, 1, 3, "", 0), keepsWidth: true };
  assert.equal(rewriteAlignedPageText(alignment, [deletion], new Map(), []), undefined);
  assert.equal(
    spliceReplacements(alignment.streamPlans[0]),
    "BT /F1 12 Tf 72 700 Td [(T) -1000 (al)] TJ 40 0 Td (due) Tj ET",
  );
});
