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
    Object.defineProperty(properties, field.name, { value: propertyOf(field), enumerable: true, writable: true, configurable: true });
    if (field.required) required.push(field.name);
  }
  return {
    $schema: SCHEMA_DRAFT, title: "Quillspan Form Values", type: "object", additionalProperties: false, properties, required,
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
