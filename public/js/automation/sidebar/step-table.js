// One row per step type: the type's facts (step-types.js) with what the
// sidebar does with it: `validate` (its own checks, validation.js),
// `summary` (its card's line) and `panel` (its configuration fields).

import { STEP_TYPES } from "../step-types.js";
import { STEP_VALIDATION } from "../validation.js";
import { STEP_SUMMARIES } from "./summaries.js";
import { STEP_PANELS } from "./panels/index.js";

const UNKNOWN = Object.freeze({ validate: {}, summary: () => "", panel: () => [] });

export const STEP_TABLE = Object.freeze(
  Object.fromEntries(
    Object.entries(STEP_TYPES).map(([type, row]) => [
      type,
      Object.freeze({
        ...row,
        validate: STEP_VALIDATION[type] ?? UNKNOWN.validate,
        summary: STEP_SUMMARIES[type] ?? UNKNOWN.summary,
        panel: STEP_PANELS[type],
      }),
    ]),
  ),
);

/** The row of step type `type`, or null for a type this build does not know. */
export function stepRow(type) {
  return typeof type === "string" && Object.hasOwn(STEP_TABLE, type) ? STEP_TABLE[type] : null;
}
