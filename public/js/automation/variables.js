// References of the form "{{column}}" in step texts, replaced by the values
// of one CSV row. A leaf module: no DOM, no window.

// "{{", the shortest name of one or more characters other than line breaks, "}}".
const REFERENCE = /\{\{(.+?)\}\}/g;

/**
 * `text` with every reference to a column the row defines (its own
 * property, an empty value included) replaced by that value, exactly as
 * the name is written; other references stay as written. Without a row
 * the text comes back unchanged. Values are inserted literally ("$&" in a
 * value stays "$&").
 */
export function substituteVariables(text, row) {
  if (row === null || row === undefined || typeof row !== "object") return text;
  return String(text ?? "").replace(REFERENCE, (reference, name) =>
    Object.hasOwn(row, name) ? String(row[name] ?? "") : reference,
  );
}
