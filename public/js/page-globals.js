// Page-wide state that the main editor module reads at its top level. Declared
// with `var` so each is also a property of `window` for the other scripts;
// the modules that own each value assign it later.

/** Name of the first PDF among the last opened files, or null. */
var originalPDFFilename = null;
