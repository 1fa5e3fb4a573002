// The compression step as the export runs it: the level of the call or of
// the download menu, and the opened file as the baseline when nothing was
// edited (unless its page tree needed a repair: the optimizer then gets the
// export, which holds the repaired tree).

import { runCompressionStep } from "./compression.js";
import { selectedCompressionLevel } from "./download-menu.js";
import { getUneditedSourcePdfBytes } from "./unedited-source.js";
import { rebuiltIfTreeRepaired } from "./repaired-tree.js";

/**
 * The export's output (a Uint8Array) after the compression step:
 * `compression` (a level given by the caller) or the menu's selected level;
 * see `runCompressionStep`.
 */
export async function compressionForExport(generated, { compression, flatten, root: _window = null }) {
  // `root` (the window) is still passed by callers not yet moved off it; nothing reads it.
  const level = typeof compression === "string" && compression !== "" ? compression : selectedCompressionLevel();
  const unedited = await getUneditedSourcePdfBytes({ flatten });
  const repaired = unedited && level !== "none" && (await rebuiltIfTreeRepaired(unedited)) !== null;
  const baseline = repaired ? null : unedited;
  return runCompressionStep(generated, { level, baseline, alertFailure: (message) => window.alert(message) });
}
