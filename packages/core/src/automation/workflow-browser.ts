// The page's workflow-file bundle, loaded when a workflow is first exported
// or imported: the file's shape and reading, and the safety rules of import
// and export.
export {
  QUILLSPAN_WORKFLOW_VERSION,
  createQuillspanWorkflow,
  isPlainObject,
  parseQuillspanWorkflow,
  serializeQuillspanWorkflow,
} from "./workflow-core";
export type { PortableWorkflow, PortableWorkflowStep, WorkflowConfig } from "./workflow-core";
export {
  MAX_IMPORTED_BASE64_LENGTH,
  blankCsvColumns,
  decodeStrictBase64,
  passwordColumns,
  sanitizeImportedSteps,
  stepsForExport,
  withoutUnsafeKeys,
} from "./workflow-safety";
export type { WorkflowCsvReader, WorkflowStepTable } from "./workflow-safety";
