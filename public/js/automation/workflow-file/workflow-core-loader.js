// The workflow file's schema module, loaded on the first export or import.

const WORKFLOW_CORE_URL = "/js/workflow-core.js?v=2026-08-21-1";
let loading = null;

/** The module `/js/workflow-core`; a failed load is tried again on the next call. */
export function loadWorkflowCore() {
  loading ??= import(WORKFLOW_CORE_URL).catch((error) => {
    loading = null;
    throw error;
  });
  return loading;
}
