// Entry of the redaction engine bundle (/lib/zez-aduz/redaction-browser.js),
// loaded by the redaction worker: the redaction's entry and the engine
// foundation it is built on.
export * from "./index";
export { redactPdfRectanglesStructurallyBrowser } from "./browser/redaction-entry";
