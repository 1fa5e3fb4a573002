// What the staging step puts into build/public/ besides public/ itself.
// Paths on the left are under node_modules/ (or the repository root for
// bundle sources); paths on the right are served paths without the leading "/".

// Library files copied as they ship.
export const libraryFiles = [
  // The library's minified build, which the editor imports first.
  ["pdfjs-dist/build/pdf.min.mjs", "pdf.mjs"],
  ["pdfjs-dist/build/pdf.worker.mjs", "pdf.worker.mjs"],
  ["pdfjs-dist/web/pdf_viewer.css", "css/pdf_viewer.css"],
  ["pdf-lib-plus-encrypt/dist/pdf-lib-plus-encrypt.min.js", "js/pdf-lib-plus-encrypt.min.js"],
  ["docx/dist/index.iife.js", "js/docx.iife.js"],
  ["jszip/dist/jszip.min.js", "js/jszip.min.js"],
];

// Libraries of the page's head that are loaded on the first read of their
// global instead of before the load event (see lazy-globals.mjs). pdf-lib,
// which opening a file uses, is also loaded once the page is idle.
export const lazyGlobals = [
  { file: "js/pdf-lib-plus-encrypt.min.js", globalName: "PDFLib", form: "commonjs", warmAfterLoad: true },
  { file: "js/fontkit.umd.min.js", globalName: "fontkit", form: "self" },
  { file: "js/docx.iife.js", globalName: "docx", form: "var" },
  { file: "js/jszip.min.js", globalName: "JSZip", form: "commonjs" },
  { file: "pkijs-bundle.js", globalName: "PKIBundle", form: "var", members: ["pkijs", "asn1js"] },
];

// Pages whose staged copy announces every statically imported module with
// <link rel="modulepreload"> (see module-preloads.mjs).
export const preloadedPages = ["index.html"];

// Module entries the pages import later rather than name in a script tag:
// the editor, which the page's first module imports after the load event.
// Each is bundled after the pages' own module scripts, sharing their modules.
export const importedModuleEntries = ["/js/editor.js"];

// Copies of staged files under a second served path, made after the pages
// got their preloads.
export const aliasFiles = [["index.html", "ep.html"]];

// The rendering library's resources, served under /web/.
export const resourceFolders = [
  ["pdfjs-dist/cmaps", "web/cmaps"],
  ["pdfjs-dist/standard_fonts", "web/standard_fonts"],
  ["pdfjs-dist/wasm", "web/wasm"],
  ["pdfjs-dist/iccs", "web/iccs"],
  ["pdfjs-dist/web/images", "web/images"],
];

// esbuild bundles. `staged: false` bundles are built under build/ to prove
// they compile but are not served.
export const bundleEntries = [
  {
    source: "packages/core/src/pkijs-bundle.ts",
    output: "pkijs-bundle.js",
    format: "iife",
    globalName: "PKIBundle",
    minify: true,
    staged: true,
  },
  {
    source: "packages/core/src/fontkit-bundle.ts",
    output: "js/fontkit.umd.min.js",
    format: "iife",
    minify: true,
    staged: true,
  },
  // Code scanning and drawing for the Inspect & Codes dialog (ZXing, JsBarcode, qrcode).
  {
    source: "packages/core/src/codes/browser-codes.ts",
    output: "js/codes-core.js",
    format: "esm",
    minify: true,
    staged: true,
  },
  // The automation's workflow file: its shape, reading and safety rules.
  {
    source: "packages/core/src/automation/workflow-browser.ts",
    output: "js/workflow-core.js",
    format: "esm",
    minify: true,
    staged: true,
  },
  // The three engine bundles, dynamic-imported as modules by their workers,
  // and the workers' own request helpers, which load without any engine.
  {
    source: "packages/core/src/zez-aduz/text-rewrite-browser.ts",
    output: "lib/zez-aduz/text-rewrite-browser.js",
    format: "esm",
    minify: true,
    staged: true,
  },
  {
    source: "packages/core/src/zez-aduz/redaction-browser.ts",
    output: "lib/zez-aduz/redaction-browser.js",
    format: "esm",
    minify: true,
    staged: true,
  },
  {
    source: "packages/core/src/zez-aduz/browser-optimize.ts",
    output: "lib/zez-aduz/optimize-browser.js",
    format: "esm",
    minify: true,
    staged: true,
  },
  {
    source: "packages/core/src/zez-aduz/worker-entry-browser.ts",
    output: "lib/zez-aduz/worker-entry.js",
    format: "esm",
    minify: true,
    staged: true,
  },
  // The decryption engine, dynamic-imported as a module by its worker.
  {
    source: "packages/core/src/encryption/decryption-browser.ts",
    output: "lib/encryption/decryption-browser.js",
    format: "esm",
    minify: true,
    staged: true,
  },
  // The table extractor, a module of its own next to the rendering library.
  {
    source: "packages/core/src/conversions/table-extractor-browser.ts",
    output: "pdf-table-extractor.js",
    format: "esm",
    minify: true,
    staged: true,
  },
  // Image extraction's core, imported by the page's conversions.
  {
    source: "packages/core/src/conversions/image-extraction.ts",
    output: "js/image-extraction-core.js",
    format: "esm",
    minify: true,
    staged: true,
  },
  // PDF to Word, loaded by the Export Word button.
  {
    source: "packages/core/src/conversions/pdf-to-docx.ts",
    output: "js/pdf_to_docx.js",
    format: "esm",
    minify: true,
    staged: true,
  },
  {
    source: "packages/core/src/index.ts",
    output: "core/index.js",
    format: "esm",
    staged: true,
  },
];
