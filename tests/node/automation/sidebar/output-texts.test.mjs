// The run button's label, the CSV notice and the proposed file-name pattern.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  csvNoticeText,
  generateButtonLabel,
  mayReplaceFilenameTemplate,
  proposedFilenameTemplate,
} from "../../../../public/js/automation/sidebar/output-texts.js";

describe("run button and notice", () => {
  const cases = [
    [{ stepCount: 0, rows: 3, merged: false }, "Generate PDF", null],
    [{ stepCount: 2, rows: 0, merged: true }, "Generate PDF", null],
    [{ stepCount: 2, rows: 1, merged: false }, "Generate PDF", "CSV loaded: Will generate 1 PDF (one per row)"],
    [{ stepCount: 2, rows: 1, merged: true }, "Generate merged PDF", "CSV loaded: 1 row will merge into 1 PDF"],
    [
      { stepCount: 2, rows: 3, merged: false },
      "Generate ZIP (3 PDFs)",
      "CSV loaded: Will generate 3 PDFs (one per row)",
    ],
    [
      { stepCount: 2, rows: 3, merged: true },
      "Generate merged PDF (3 rows)",
      "CSV loaded: 3 rows will merge into 1 PDF",
    ],
  ];
  for (const [counts, label, notice] of cases) {
    test(`${counts.stepCount} steps, ${counts.rows} rows, ${counts.merged ? "merged" : "separate"}`, () => {
      assert.equal(generateButtonLabel(counts), label);
      assert.equal(csvNoticeText(counts), notice);
    });
  }
});

describe("file-name pattern", () => {
  test("the proposal takes the document's name without .pdf in any case, with the row token above one row", () => {
    assert.equal(proposedFilenameTemplate("Report.PDF", 2), "Report_{{row}}.pdf");
    assert.equal(proposedFilenameTemplate("Report.PDF", 1), "Report.pdf");
    assert.equal(proposedFilenameTemplate("notes.pdf.pdf", 0), "notes.pdf.pdf");
    assert.equal(proposedFilenameTemplate(null, 3), "quillspan_output_{{row}}.pdf");
  });

  const cases = [
    ["an empty field", "", null, true],
    ["a stock pattern in capitals", "OUTPUT_{{ROW}}.PDF", null, true],
    ["the stock initial value", "quillspan_output.pdf", null, true],
    ["the last proposal", "Report_{{row}}.pdf", "Report_{{row}}.pdf", true],
    ["a typed pattern", "invoice_{{name}}.pdf", "Report_{{row}}.pdf", false],
    ["a typed pattern with no proposal yet", "mine.pdf", undefined, false],
  ];
  for (const [name, current, last, expected] of cases) {
    test(`${name} ${expected ? "takes" : "keeps"} the proposal`, () =>
      assert.equal(mayReplaceFilenameTemplate(current, last), expected));
  }
});
