// Entry of the text-rewrite engine bundle (/lib/zez-aduz/text-rewrite-browser),
// loaded by the text-rewrite worker. Its one export is the rewrite's entry,
// so the bundle carries only what the rewrite imports.
export { rewritePdfTextStructurallyBrowser } from "./browser/text-rewrite-entry";
