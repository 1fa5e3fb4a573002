// The add-step menu: its sections and their entries (label and step type),
// in menu order. Only the OCR entry has an id of its own: recognition shows
// it under the desktop host. A leaf module.

const entry = (label, type, id = null) => Object.freeze({ label, type, id });

/** The menu's sections, each {title, entries}; a section without a title is the data section. */
export const ADD_STEP_MENU = Object.freeze([
  Object.freeze({
    title: "Insert",
    entries: Object.freeze([
      entry("T Text", "add-text"),
      entry("🖼 Image", "add-image"),
      entry("✍ Signature", "add-signature"),
      entry("▦ Table", "add-table"),
      entry("☐ Field", "add-field"),
      entry("💬 Comment", "add-comment"),
    ]),
  }),
  Object.freeze({
    title: "Shapes",
    entries: Object.freeze([
      entry("▭ Rectangle", "add-rectangle"),
      entry("○ Circle", "add-circle"),
      entry("─ Line", "add-line"),
      entry("→ Arrow", "add-arrow"),
    ]),
  }),
  Object.freeze({
    title: "Markup",
    entries: Object.freeze([
      entry("🖍 Highlight", "add-highlight"),
      entry("U\u0332 Underline", "add-underline"),
      entry("S\u0336 Strikethrough", "add-strikethrough"),
      entry("█ Redact", "add-redact"),
      entry("✎ Freehand", "add-freehand"),
    ]),
  }),
  Object.freeze({
    title: "Page",
    entries: Object.freeze([
      entry("💧 Watermark", "add-watermark"),
      entry("# Page Numbers", "add-page-numbers"),
      entry("↻ Rotate", "rotate-pages"),
      entry("✂ Crop", "crop-pages"),
      entry("🗑 Delete Pages", "delete-pages"),
      entry("⇅ Reorder", "reorder-pages"),
      entry("➕ Add Page", "add-page"),
      entry("👁 OCR", "ocr", "auto-ocr-btn"),
    ]),
  }),
  Object.freeze({
    title: "Document",
    entries: Object.freeze([
      entry("⊡ Flatten", "flatten"),
      entry("📦 Compress", "compress"),
      entry("🔒 Password", "password"),
      entry("ℹ Metadata", "metadata"),
      entry("🔍 Find & Replace", "search-replace"),
      entry("✄ Split", "split"),
      entry("🔗 Merge PDFs", "merge-pdfs"),
      entry("🔏 Digital Sign", "digital-sign"),
    ]),
  }),
  Object.freeze({
    title: "Extract",
    entries: Object.freeze([entry("📊 Extract Tables", "extract-tables"), entry("🖼 Extract Images", "extract-images")]),
  }),
  Object.freeze({ title: "Data", entries: Object.freeze([entry("📄 Variables (CSV)", "add-variables")]) }),
]);
