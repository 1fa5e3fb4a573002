import assert from "node:assert/strict";
import { test } from "node:test";
import { PdfEngineError } from "../../../src/zez-aduz/contracts/engine-error";
import {
  reasonFromEngineError,
  refuseWithAllReasons,
  refuseWithFirstReason,
} from "../../../src/zez-aduz/contracts/reasons";

const REASONS = [
  "Page 1 stream 1 is unsupported: Unsupported filter: JBIG2Decode",
  "Page 2 stream 1 is unsupported: unknown stream parsing error",
];
const LEAD_IN = "zez-aduz structural optimizer does not support this PDF yet: ";

function refusal(run: () => void): PdfEngineError | undefined {
  try {
    run();
    return undefined;
  } catch (error) {
    assert.ok(error instanceof PdfEngineError);
    return error;
  }
}

test("a supported plan passes both checks, even when it carries stray reasons", () => {
  assert.equal(
    refusal(() => refuseWithFirstReason({ supported: true, reasons: [] }, "fallback")),
    undefined,
  );
  assert.equal(
    refusal(() => refuseWithAllReasons({ supported: true, reasons: REASONS }, LEAD_IN)),
    undefined,
  );
});

test("text rewrite and redaction refuse with the first reason, or the fallback when there is none", () => {
  assert.equal(
    refusal(() => refuseWithFirstReason({ supported: false, reasons: REASONS }, "unused"))?.message,
    REASONS[0],
  );
  assert.equal(
    refusal(() =>
      refuseWithFirstReason({ supported: false, reasons: [] }, "zez-aduz text rewrite is not ready for this PDF."),
    )?.message,
    "zez-aduz text rewrite is not ready for this PDF.",
  );
});

test("the optimizer refuses with its lead-in and every reason joined by a bar", () => {
  assert.equal(
    refusal(() => refuseWithAllReasons({ supported: false, reasons: REASONS }, LEAD_IN))?.message,
    "zez-aduz structural optimizer does not support this PDF yet: Page 1 stream 1 is unsupported: Unsupported " +
      "filter: JBIG2Decode | Page 2 stream 1 is unsupported: unknown stream parsing error",
  );
  assert.equal(
    refusal(() => refuseWithAllReasons({ supported: false, reasons: [REASONS[1]] }, LEAD_IN))?.message,
    `${LEAD_IN}${REASONS[1]}`,
  );
});

test("a typed engine failure becomes a reason; any other failure propagates", () => {
  assert.equal(
    reasonFromEngineError(new PdfEngineError("the stream is too large.", { objectRef: "7 0 R" })),
    "the stream is too large.",
  );
  const plain = new RangeError("Maximum call stack size exceeded");
  assert.throws(
    () => reasonFromEngineError(plain),
    (error) => error === plain,
  );
});
