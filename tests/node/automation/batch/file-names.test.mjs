// Output names of a run: the pattern filled from a row, names unique within
// one archive, and the limits of an archive without ZIP64.
import { describe, test } from "node:test";
import assert from "node:assert/strict";

const { generateFilename, stripPdfExtension, createNameRegistry, assertZipFits, MAX_ZIP_ENTRIES, MAX_ZIP_BYTES } =
  await import("../../../../public/js/automation/batch/file-names.js");

const row = (values) => Object.assign(Object.create(null), values);

describe("generateFilename", () => {
  const cases = [
    ["a value's unsafe characters", "invoice_{{name}}.pdf", row({ name: "a/b:c" }), 0, true, "invoice_a_b_c.pdf"],
    ["a column the row lacks disappears", "x_{{missing}}_{{name}}", row({ name: "B" }), 0, true, "x__B.pdf"],
    ["without a row a reference stays", "x_{{name}}", null, 0, false, "x_{{name}}.pdf"],
    ["the row token counts from 1", "doc_{{row}}.pdf", row({}), 4, true, "doc_5.pdf"],
    ["without the row token a trailing _ goes", "report_{{row}}", null, 0, false, "report.pdf"],
    ["an explicit extension keeps the _ before it", "report_{{row}}.pdf", null, 0, false, "report_.pdf"],
    ["runs of _ and - become one _", "a--_b__{{row}}", null, 0, false, "a_b.pdf"],
    ["leading dots and blanks, repeatedly", ". . .{{name}}", row({ name: "..x" }), 0, true, "x.pdf"],
    ["an empty name", "{{name}}", row({ name: "" }), 0, true, "output.pdf"],
    ["only unsafe leading dots", "...", null, 0, true, "output.pdf"],
    ["an extension in capitals", "A.PDF", null, 0, true, "A.PDF"],
    ["control characters and pipes", "a\u0001b|c", null, 0, true, "a_b_c.pdf"],
    ["{{constructor}} is no row value", "{{constructor}}", row({}), 0, true, "output.pdf"],
  ];
  for (const [label, template, values, index, useRowToken, expected] of cases) {
    test(label, () => assert.equal(generateFilename(template, values, index, { useRowToken }), expected));
  }

  test("a row value is cut to 50 code points, not UTF-16 units", () => {
    const value = "😀".repeat(70);
    const name = generateFilename("{{v}}", row({ v: value }), 0);
    assert.equal(name, `${"😀".repeat(50)}.pdf`);
    assert.equal(generateFilename("{{v}}", row({ v: "x".repeat(70) }), 0), `${"x".repeat(50)}.pdf`);
  });

  test("stripPdfExtension removes one trailing .pdf in any case", () => {
    assert.equal(stripPdfExtension("a.pdf.PDF"), "a.pdf");
    assert.equal(stripPdfExtension("a.txt"), "a.txt");
  });
});

test("names in one archive are unique without case: A, A, B, a", () => {
  const names = createNameRegistry();
  const claimed = ["A", "A", "B", "a"].map((name) =>
    names.claim(generateFilename("invoice_{{name}}.pdf", row({ name }), 0, { useRowToken: true })),
  );
  assert.deepEqual(claimed, ["invoice_A.pdf", "invoice_A_2.pdf", "invoice_B.pdf", "invoice_a_3.pdf"]);
});

test("an archive beyond 65,535 entries or 4 GiB is refused before packing", () => {
  assert.doesNotThrow(() => assertZipFits(MAX_ZIP_ENTRIES, MAX_ZIP_BYTES));
  assert.throws(() => assertZipFits(MAX_ZIP_ENTRIES + 1, 0), /at most 65535 fit/);
  assert.throws(() => assertZipFits(1, MAX_ZIP_BYTES + 1), /more than 4 GiB/);
});
