// Opt-in diagnostics of the export. Every switch is off by default; while
// it is off nothing here logs or keeps anything, so no removal list,
// password detail or document text reaches the console. The switches and
// the artifact lists are window properties that whoever debugs the page
// sets and reads; this module alone touches them, through the debug host
// (the window; Node tests give a stand-in through `useDebugHost`).

const TEXT_REDACTION_QUERY = "debug_text_redaction";

/**
 * The window's switches, its address and the artifact lists, or a test's stand-in.
 * @typedef {{location?: {search?: string}, [name: string]: any}} DebugHost
 */

let debugHost = /** @type {DebugHost} */ (globalThis);

/**
 * Replaces the debug host (tests); answers the previous one, to restore.
 * @param {DebugHost} host
 */
export function useDebugHost(host) {
  const previous = debugHost;
  debugHost = host;
  return previous;
}

/** True when the text-removal diagnostics are on (window flag or `?debug_text_redaction=1`). */
export function isTextRedactionDebugOn() {
  if (debugHost.__QUILLSPAN_DEBUG_TEXT_REDACTION === true) return true;
  const search = debugHost.location?.search ?? "";
  return new URLSearchParams(search).get(TEXT_REDACTION_QUERY) === "1";
}

/** True when the password-protection diagnostics are on (window flag only). */
export function isPasswordDebugOn() {
  return debugHost.__QUILLSPAN_DEBUG_PASSWORD_PROTECT === true;
}

/** Appends `artifact` to the debug host's list `listName`, creating the list when needed. */
export function keepArtifact(/** @type {string} */ listName, /** @type {object} */ artifact) {
  if (!Array.isArray(debugHost[listName])) debugHost[listName] = [];
  debugHost[listName].push(artifact);
  return artifact;
}

/** An object URL of `bytes` as a PDF, for inspecting a stage's output. */
export function pdfObjectUrl(bytes) {
  return URL.createObjectURL(new Blob([bytes], { type: "application/pdf" }));
}
