// Entry of the split: hands `executeSplit` to the window's writer and binds the dialog.

import { executeSplit } from "./execute-split.js";
import { bindSplitDialog } from "./split-dialog.js";

export { executeSplit };
export {
  describeSplitRangeProblem,
  formatSplitRangeLabel,
  getDefaultSplitFilename,
  parseSplitRangeSpec,
} from "./split-ranges.js";

/**
 * `executeSplit`, which automation calls on the window.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { values: { executeSplit } };
}

/** Binds the split dialog. */
export function installSplit() {
  bindSplitDialog(executeSplit);
}
