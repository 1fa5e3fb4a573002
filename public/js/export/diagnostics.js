// Opt-in diagnostics of the export. Every switch is off by default; while
// it is off nothing here logs or keeps anything, so no removal list,
// password detail or document text reaches the console.

const TEXT_REDACTION_QUERY = "debug_text_redaction";

/** True when the text-removal diagnostics are on (window flag or `?debug_text_redaction=1`). */
export function isTextRedactionDebugOn(root = globalThis) {
  if (root.__QUILLSPAN_DEBUG_TEXT_REDACTION === true) return true;
  const search = root.location?.search ?? "";
  return new URLSearchParams(search).get(TEXT_REDACTION_QUERY) === "1";
}

/** True when the password-protection diagnostics are on (window flag only). */
export function isPasswordDebugOn(root = globalThis) {
  return root.__QUILLSPAN_DEBUG_PASSWORD_PROTECT === true;
}

/** Appends `artifact` to the window list `listName`, creating the list when needed. */
export function keepArtifact(listName, artifact, root = globalThis) {
  if (!Array.isArray(root[listName])) root[listName] = [];
  root[listName].push(artifact);
  return artifact;
}

/** An object URL of `bytes` as a PDF, for inspecting a stage's output. */
export function pdfObjectUrl(bytes) {
  return URL.createObjectURL(new Blob([bytes], { type: "application/pdf" }));
}
