// Shared helpers of the form helpers' Node tests: the form fixtures, a
// silent log that keeps what was logged, and mutool's view of /Fields.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { run } from "../export/support.mjs";

export { PDFLib, attempt, exportFixture, qpdfCheck, qpdfFieldValues, run, writeScratch } from "../export/support.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const FORM_FIXTURES = join(here, "../../fixtures/forms");
export const formFixture = (name) => readFileSync(join(FORM_FIXTURES, name));

/** A log whose lines are kept in `lines` as [level, text]. */
export function quietLog() {
  const lines = [];
  const keep = (level) => (text) => lines.push([level, String(text)]);
  return { lines, warn: keep("warn"), info: keep("info"), error: keep("error"), log: keep("log") };
}

/**
 * The entries of /Root/AcroForm/Fields of the file at `path` as mutool
 * shows them: [{object, name, value}] (name and value as mutool prints
 * them, null when absent), in list order.
 */
export function mutoolFieldList(path) {
  const list = run("mutool", ["show", path, "Root/AcroForm/Fields"]);
  const refs = [...list.matchAll(/(\d+) 0 R/g)].map((match) => match[1]);
  return refs.map((object) => {
    const text = run("mutool", ["show", path, object]);
    const name = /\/T\s*(\([^)]*\)|<[^>]*>)/.exec(text)?.[1] ?? null;
    const value = /\/V\s*(\([^)]*\)|<[^>]*>|\/\w+)/.exec(text)?.[1] ?? null;
    return { object, name: decodePdfString(name), value: decodePdfString(value) };
  });
}

/**
 * The option texts of array entry `key` (e.g. "Opt") of object `object` in
 * the file at `path`, as mutool shows them; of an [export, shown] pair the
 * shown text. Null when the object has no such entry.
 */
export function mutoolStringArray(path, object, key) {
  const shown = run("mutool", ["show", path, String(object)]);
  const at = shown.indexOf(`/${key}`);
  if (at < 0) return null;
  const open = shown.indexOf("[", at);
  const texts = [];
  let pair = null;
  let depth = 0;
  for (let index = open; index < shown.length; index++) {
    const char = shown[index];
    if (char === "[") {
      depth += 1;
      if (depth === 2) pair = [];
    } else if (char === "]") {
      if (depth === 2) texts.push(pair.at(-1));
      depth -= 1;
      if (depth === 0) break;
    } else if (char === "(" || char === "<") {
      const close = shown.indexOf(char === "(" ? ")" : ">", index);
      const text = decodePdfString(shown.slice(index, close + 1));
      if (depth === 2) pair.push(text);
      else texts.push(text);
      index = close;
    }
  }
  return texts;
}

// A literal or hexadecimal (UTF-16BE or byte) string as mutool prints it, as text.
function decodePdfString(token) {
  if (token === null) return null;
  if (token.startsWith("(")) return token.slice(1, -1);
  if (!token.startsWith("<")) return token;
  const bytes = Buffer.from(token.slice(1, -1).replace(/\s/g, ""), "hex");
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return bytes.subarray(2).swap16().toString("utf16le");
  return bytes.toString("latin1");
}
