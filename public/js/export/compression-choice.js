// The compression step as the export runs it: the level of the call or of
// the download menu, and the opened file as the baseline when nothing was
// edited.

import { runCompressionStep } from "./compression.js";
import { selectedCompressionLevel } from "./download-menu.js";
import { getUneditedSourcePdfBytes } from "./unedited-source.js";

/**
 * The export's output after the compression step: `compression` (a level
 * given by the caller) or the menu's selected level; see `runCompressionStep`.
 */
export async function compressionForExport(generated, { compression, flatten, root = globalThis }) {
  const level =
    typeof compression === "string" && compression !== "" ? compression : selectedCompressionLevel(root.document);
  const baseline = await getUneditedSourcePdfBytes({ flatten }, { root });
  return runCompressionStep(generated, { level, baseline, alertFailure: (message) => root.alert(message) });
}
