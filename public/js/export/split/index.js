// Entry of the split: publishes `executeSplit` and binds the dialog.

import { executeSplit } from "./execute-split.js";
import { bindSplitDialog } from "./split-dialog.js";

export { executeSplit };
export {
  describeSplitRangeProblem,
  formatSplitRangeLabel,
  getDefaultSplitFilename,
  parseSplitRangeSpec,
} from "./split-ranges.js";

/** Publishes `executeSplit` on window and binds the split dialog. */
export function installSplit(root = globalThis) {
  root.executeSplit = executeSplit;
  bindSplitDialog(executeSplit, { root });
}
