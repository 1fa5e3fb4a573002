// What the export takes from the personal-data queues: the text boxes'
// drawn text with the queued ranges cut out (refused when a box no longer
// holds its queued text), and the occurrence field of the text-rewrite
// request, where an absent occurrence travels as "".
import { afterEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  buildPendingPiiAnnotationTextOverrides,
  buildTextRewriteRequest,
} from "../../../public/js/export/text-removals.js";
import { ExportRefusal } from "../../../public/js/export/engine-seams.js";
import { elementMaps } from "../../../public/js/elements/element-maps.js";
import { piiState } from "../../../public/js/pii/state.js";

const queued = (annotationId, startIndex, text) => ({
  annotationId,
  startIndex,
  length: text.length,
  text,
  replacement: "",
});

describe("text-box overrides", () => {
  afterEach(() => {
    elementMaps.annotations.clear();
    piiState.pendingPiiAnnotationRedactions = [];
  });

  test("every queued range is cut, from the highest start down; other boxes are left out", () => {
    elementMaps.annotations.set(1, [
      { id: "box1", text: "Mail a@b.io or call 555-0100 now" },
      { id: "box2", text: "plain" },
    ]);
    elementMaps.annotations.set(3, [{ id: "box3", text: "SSN 123-45-6789" }]);
    piiState.pendingPiiAnnotationRedactions = [
      queued("box1", 5, "a@b.io"),
      queued("box1", 20, "555-0100"),
      queued("box3", 4, "123-45-6789"),
    ];
    const overrides = buildPendingPiiAnnotationTextOverrides();
    assert.deepEqual(
      [...overrides],
      [
        ["box1", "Mail  or call  now"],
        ["box3", "SSN "],
      ],
    );
  });

  test("a box edited since queueing is refused with its name, not cut elsewhere", () => {
    elementMaps.annotations.set(2, [{ id: "box7", text: "Call 555-0199 now" }]);
    piiState.pendingPiiAnnotationRedactions = [queued("box7", 0, "555-0100")];
    assert.throws(
      () => buildPendingPiiAnnotationTextOverrides(),
      (error) => error instanceof ExportRefusal && /text box box7/.test(error.message),
    );
  });

  test("items without a numeric start or length are skipped", () => {
    elementMaps.annotations.set(1, [{ id: "box1", text: "keep" }]);
    piiState.pendingPiiAnnotationRedactions = [{ annotationId: "box1", text: "keep" }];
    assert.equal(buildPendingPiiAnnotationTextOverrides().size, 0);
  });
});

test("the request's occurrences: numbers as decimal text, an absent one as the empty text", () => {
  const request = buildTextRewriteRequest(
    new ArrayBuffer(2),
    [
      { text: "a", replacement: "", occurrence: 3 },
      { text: "b", replacement: "x" },
      { text: "c", occurrence: undefined },
    ],
    "next",
  );
  assert.deepEqual(request.nthOccurrences, ["3", "", ""]);
  assert.deepEqual(request.replacementTexts, ["", "x", ""]);
});
