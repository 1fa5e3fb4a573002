// The compression step as the export runs it: the level of the call or of
// the download menu, and the opened file as the baseline when nothing was
// edited (unless its page tree needed a repair: the optimizer then gets the
// export, which holds the repaired tree).

import { runCompressionStep } from "./compression.js";
import { selectedCompressionLevel } from "./download-menu.js";
import { getUneditedSourcePdfBytes } from "./unedited-source.js";
import { rebuiltIfTreeRepaired } from "./repaired-tree.js";

/** The level an export compresses at: `compression` when the caller gives one, else the menu's selected level. */
export function exportCompressionLevel(compression) {
  return typeof compression === "string" && compression !== "" ? compression : selectedCompressionLevel();
}

/**
 * The opened file's bytes when the compression step would start from them
 * rather than from a rebuilt export: nothing was edited (and no flattening
 * asked), and at a level other than "none" its page tree loaded without a
 * repair. Null otherwise. With a baseline, the rebuilt export would never be
 * read, so the export need not make one.
 */
export async function compressionBaseline({ level, flatten }) {
  const unedited = await getUneditedSourcePdfBytes({ flatten });
  if (!unedited) return null;
  if (level !== "none" && (await rebuiltIfTreeRepaired(unedited)) !== null) return null;
  return unedited;
}

/**
 * The export's output (a Uint8Array) after the compression step at `level`:
 * from `baseline` when there is one (see `compressionBaseline`), else from
 * `generated`; see `runCompressionStep`.
 */
export function compressionForExport(generated, { level, baseline }) {
  return runCompressionStep(generated, { level, baseline, alertFailure: (message) => window.alert(message) });
}
