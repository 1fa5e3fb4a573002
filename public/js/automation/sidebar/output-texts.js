// The run button's label, the CSV notice and the proposed file-name
// pattern. Pure: the counts and names come in as arguments.

const STOCK_TEMPLATES = new Set([
  "output.pdf",
  "output_{{row}}.pdf",
  "quillspan_output.pdf",
  "quillspan_output_{{row}}.pdf",
]);
const FALLBACK_BASE = "quillspan_output";

/**
 * The run button's label for `rows` CSV rows: "Generate PDF" without
 * steps, without rows, or for one row in separate mode; otherwise the
 * merged or ZIP label.
 */
export function generateButtonLabel({ stepCount, rows, merged }) {
  if (stepCount === 0 || rows === 0 || (rows === 1 && !merged)) return "Generate PDF";
  if (rows === 1) return "Generate merged PDF";
  return merged ? `Generate merged PDF (${rows} rows)` : `Generate ZIP (${rows} PDFs)`;
}

/** The CSV notice, or null when it is hidden (no rows or no steps). */
export function csvNoticeText({ stepCount, rows, merged }) {
  if (rows <= 0 || stepCount === 0) return null;
  if (merged) return `CSV loaded: ${rows} ${rows === 1 ? "row" : "rows"} will merge into 1 PDF`;
  return `CSV loaded: Will generate ${rows} ${rows === 1 ? "PDF" : "PDFs"} (one per row)`;
}

/** The document's name without ".pdf" (any case), or "quillspan_output" without a name. */
export function outputBaseName(documentName) {
  const name = String(documentName ?? "").replace(/\.pdf$/i, "");
  return name === "" ? FALLBACK_BASE : name;
}

/** The pattern proposed for `rows` CSV rows: "<base>_{{row}}.pdf" above one row, else "<base>.pdf". */
export function proposedFilenameTemplate(documentName, rows) {
  const base = outputBaseName(documentName);
  return rows > 1 ? `${base}_{{row}}.pdf` : `${base}.pdf`;
}

/**
 * True when the field's `current` text may be replaced by a proposal: it
 * is empty, a stock pattern (any case), or the last proposal written
 * (`lastProposal`). A pattern the user typed is kept.
 */
export function mayReplaceFilenameTemplate(current, lastProposal) {
  const text = String(current ?? "");
  if (text === "" || STOCK_TEMPLATES.has(text.toLowerCase())) return true;
  return typeof lastProposal === "string" && lastProposal !== "" && text === lastProposal;
}
