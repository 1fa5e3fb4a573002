// The one import of the font registry's document-font matching, which the
// text layer's font table uses for every font of an opened document.
export { matchDocumentFont } from "../fonts/document-fonts.js";
