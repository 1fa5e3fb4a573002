// The JSON answers of the Inspect & Codes dialog that are built from the
// editor's own data: form values, the form's JSON Schema, the recognised
// text blocks, and the status texts with their plurals. No DOM.

const SCHEMA_DRAFT = "https://json-schema.org/draft/2020-12/schema";

/** "1 code" or "3 codes". */
export function counted(count, word) {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

/** The inspection's fields as one object {name: value}. */
export function formValuesOf(report) {
  const values = Object.create(null);
  for (const field of report?.fields ?? []) values[field.name] = field.value;
  return { ...values };
}

function propertyOf(field) {
  const description = `${field.source} ${field.kind} field`;
  if (String(field.kind).includes("checkbox")) return { type: "boolean", description };
  const options = Array.isArray(field.options) ? field.options : [];
  if (options.length > 0) {
    return {
      oneOf: [
        { type: "string", enum: options },
        { type: "array", items: { type: "string", enum: options } },
        { type: "null" },
      ],
      description,
    };
  }
  return { type: ["string", "null"], description };
}

/** The JSON Schema of the form's values: one property per field, in the inspection's order. */
export function formSchemaOf(report) {
  const properties = {};
  const required = [];
  for (const field of report?.fields ?? []) {
    // A field named like an object member must not reach the prototype.
    Object.defineProperty(properties, field.name, {
      value: propertyOf(field),
      enumerable: true,
      writable: true,
      configurable: true,
    });
    if (field.required) required.push(field.name);
  }
  return {
    $schema: SCHEMA_DRAFT,
    title: "Quillspan Form Values",
    type: "object",
    additionalProperties: false,
    properties,
    required,
  };
}

/** The report of the recognised text blocks, page by page in the map's order. */
export function ocrBlockReport(ocrTextBlocks) {
  const pages = [...(ocrTextBlocks ?? new Map())].map(([page, blocks]) => ({ page, blocks }));
  return {
    engine: "native desktop OCR",
    pageCount: pages.length,
    blockCount: pages.reduce((sum, { blocks }) => sum + (Array.isArray(blocks) ? blocks.length : 0), 0),
    pages,
  };
}

/**
 * The code scan of the page boxes `pages` ({number, canvas}) with `scan`
 * (canvas → codes). A page without a canvas gets the warning
 * "page_canvas_missing"; a scan that fails becomes that page's warning and
 * keeps the codes it found before failing (`error.codes`).
 */
export function scanPagesForCodes(pages, scan) {
  const codes = [];
  const warnings = [];
  for (const { number, canvas } of pages) {
    if (!canvas) {
      warnings.push({ page: number, reason: "page_canvas_missing" });
      continue;
    }
    try {
      for (const code of scan(canvas)) codes.push({ page: number, ...code });
    } catch (error) {
      for (const code of Array.isArray(error?.codes) ? error.codes : []) codes.push({ page: number, ...code });
      warnings.push({ page: number, reason: error?.message ? String(error.message) : String(error) });
    }
  }
  return { engine: "ZXing + rendered PDF canvas", codes, warnings };
}

const VERDICT_TITLES = {
  valid: "All discovered signatures passed integrity checks.",
  partial: "The signatures are intact, but part of the document is not covered: content was added after signing.",
  invalid: "One or more signatures are absent or invalid.",
  none: "This document has no signatures.",
};
const RANK = { valid: 0, partial: 1, invalid: 2 };
const NOT_WHOLE = "The signature does not cover the whole document: bytes were added after the signed range.";

function signerOf(entry) {
  const subject = entry.certificate?.subject ?? "";
  return /(?:^|, )2\.5\.4\.3=([^,]*)/.exec(subject)?.[1] ?? null;
}

/**
 * The summary of a SignatureReport a person reads: the look ("valid" green:
 * every signature intact and covering the whole file; "partial" amber:
 * intact, but something was added after a signature; "invalid" red; "none"
 * red, no signatures), a title and one line per signature, newest first,
 * with its own reason. `describeAdded(entry)` tells what follows the
 * entry's signed range.
 * @param {any} report
 * @param {(entry: any) => string} [describeAdded]
 */
export function signatureVerdict(report, describeAdded = () => "") {
  const entries = report?.signatures ?? [];
  if (entries.length === 0) return { look: "none", title: VERDICT_TITLES.none, lines: [] };
  let look = "valid";
  const lines = [];
  for (const entry of [...entries].reverse()) {
    const signer = signerOf(entry);
    const name = `Signature ${entry.index}${signer ? ` (${signer})` : ""}`;
    let own;
    if (!entry.integrityValid) {
      own = "invalid";
      const reasons = entry.errors.filter((error) => error !== NOT_WHOLE);
      lines.push(`${name}: invalid. ${reasons.join(" ") || "The signature could not be checked."}`);
    } else if (!entry.coversWholeDocument) {
      own = "partial";
      const added = describeAdded(entry);
      lines.push(`${name}: intact, but it does not cover the whole document.${added ? ` ${added}` : ""}`);
    } else {
      own = "valid";
      lines.push(`${name}: intact and covering the whole document.`);
    }
    if (RANK[own] > RANK[look]) look = own;
  }
  return { look, title: VERDICT_TITLES[look], lines };
}
