// Entry of batch generation: publishes the run, and the capture of the
// find bar's state, under the test object, where the tests and the bench
// start a run by name (the sidebar's run button imports it).

import { publishForTests } from "../../wiring/test-object.js";
import { generateBatchPDFs } from "./run.js";
import { captureSearchReplaceState } from "./document-state.js";

/** The batch functions under the test object. */
export const BATCH_TEST_FUNCTIONS = Object.freeze({
  generateBatchPDFs: ({ userStarted = false } = {}) => generateBatchPDFs({ userStarted: userStarted === true }),
  captureSearchReplaceState,
});

/** Publishes batch generation for the tests. */
export function installAutomationBatch() {
  publishForTests(BATCH_TEST_FUNCTIONS);
}
