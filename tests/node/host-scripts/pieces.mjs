// The host's core script as the build makes it: its pieces (each a function
// declaration) and core.js, in the order that desktop/src/host/scripts/
// CMakeLists.txt lists them, joined inside one closure.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const SCRIPTS = fileURLToPath(new URL("../../../desktop/src/host/scripts/", import.meta.url));

/** The parts of the core script, in the build's order ("core/byte_framing", ..., "core"). */
export function coreParts() {
  const cmake = readFileSync(`${SCRIPTS}CMakeLists.txt`, "utf8");
  const listed = /set\(QUILLSPAN_CORE_SCRIPT_PARTS ([^)]*)\)/.exec(cmake);
  if (!listed) throw new Error("CMakeLists.txt lists no core script parts");
  return listed[1].trim().split(/\s+/);
}

/** The text of one part. */
export const partSource = (part) => readFileSync(`${SCRIPTS}${part}.js`, "utf8");

/** The whole core script as the build joins it. */
export const assembledCore = () => `(() => {\n${coreParts().map(partSource).join("")}})();\n`;

/** The functions `names` that the piece `part` declares, loaded in this realm. */
export function loadPiece(part, names) {
  return new Function(`${partSource(part)}\nreturn { ${names.join(", ")} };`)();
}
