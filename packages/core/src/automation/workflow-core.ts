// The portable workflow file: its version, the object written for a list of
// steps, and the reading of an already parsed JSON value with the first
// problem found named in its error. Pure: no DOM, no window.

export const QUILLSPAN_WORKFLOW_VERSION = 1;

const WORKFLOW_FORMAT = "quillspan-workflow";

export type WorkflowConfig = Record<string, unknown>;

export interface PortableWorkflowStep {
  id?: string;
  type: string;
  config: WorkflowConfig;
}

export interface PortableWorkflow {
  format: string;
  version: number;
  steps: PortableWorkflowStep[];
  output?: Record<string, unknown>;
}

/** True for a value that is an object but neither null nor an array. */
export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function jsonCopy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

/**
 * The workflow file for `steps` (each reduced to `id`, `type`, `config`; a
 * config that is not an object becomes an empty one) and, when given,
 * `output`. Everything is a deep copy through JSON text; members are in the
 * file's order: format, version, steps, output.
 */
export function createQuillspanWorkflow(
  steps: ReadonlyArray<Record<string, unknown>>,
  output?: unknown,
): PortableWorkflow {
  const reduced = steps.map((step) => ({
    id: step.id,
    type: step.type,
    config: isPlainObject(step.config) ? step.config : {},
  }));
  const workflow: PortableWorkflow = {
    format: WORKFLOW_FORMAT,
    version: QUILLSPAN_WORKFLOW_VERSION,
    steps: jsonCopy(reduced) as PortableWorkflowStep[],
  };
  if (output !== undefined && output !== null) workflow.output = jsonCopy(output) as Record<string, unknown>;
  return workflow;
}

/** The text of a workflow file: two-space JSON and one final line feed. */
export function serializeQuillspanWorkflow(workflow: PortableWorkflow): string {
  return `${JSON.stringify(workflow, null, 2)}\n`;
}

function checkStep(step: unknown, number: number): PortableWorkflowStep {
  if (!isPlainObject(step)) throw new Error(`Workflow step ${number} must be an object.`);
  if (typeof step.type !== "string" || step.type.trim() === "") {
    throw new Error(`Workflow step ${number} is missing its type.`);
  }
  if (!isPlainObject(step.config)) throw new Error(`Workflow step ${number} has an invalid config.`);
  const checked: PortableWorkflowStep = { type: step.type, config: step.config };
  if (typeof step.id === "string") checked.id = step.id;
  return checked;
}

/**
 * The workflow of an already parsed JSON value. Throws an Error whose
 * message names the first problem: not an object, the format, the version,
 * the steps list, then each step in order. Members other than the four of
 * the file are dropped.
 */
export function parseQuillspanWorkflow(value: unknown): PortableWorkflow {
  if (!isPlainObject(value)) throw new Error("Workflow must be a JSON object.");
  if (value.format !== WORKFLOW_FORMAT) throw new Error("Unsupported workflow format.");
  if (value.version !== QUILLSPAN_WORKFLOW_VERSION) {
    throw new Error(`Unsupported workflow version ${String(value.version)}.`);
  }
  if (!Array.isArray(value.steps)) throw new Error("Workflow steps must be an array.");
  const steps = value.steps.map((step, index) => checkStep(step, index + 1));
  return createQuillspanWorkflow(
    steps as unknown as Record<string, unknown>[],
    isPlainObject(value.output) ? value.output : undefined,
  );
}
