// The one object on `window` under which the page publishes what only its
// tests and benches read (`window.__QUILLSPAN_TEST__`), so the window itself
// carries the published contract alone. The window's writer
// (publish-window.js) makes it; no module of ours reads it: they import
// what they need. Imports nothing.

/** The window property that holds the test-only names. */
export const TEST_OBJECT = "__QUILLSPAN_TEST__";
