// How a step's condition changes when the user edits its controls.
// Pure: the stored condition and the change come in, the new stored
// condition goes out.

import { getConditionOperatorOptions, isValuelessOperator } from "../conditions.js";

/**
 * The condition after `changes` to `condition` (the effective condition).
 * `hasVariablesStep` says whether the workflow holds a Variables step.
 * Enabling without a Variables step sets the field to page_count; a new
 * field resets an operator the field lacks to its first one, clears the
 * value (and the column, for fields other than csv) and sets the unit to
 * kb when none is set (file_size); is_empty and is_not_empty clear the value.
 */
export function applyConditionChange(condition, changes, hasVariablesStep) {
  const next = { ...condition, ...changes };
  if (changes.enabled === true && !hasVariablesStep) next.field = "page_count";
  if (Object.hasOwn(changes, "field") && changes.field !== condition.field) {
    const operators = getConditionOperatorOptions(next.field);
    if (!operators.some((option) => option.value === next.operator)) next.operator = operators[0].value;
    if (next.field !== "csv") next.column = "";
    next.value = "";
    if (next.field === "file_size" && !next.unit) next.unit = "kb";
  }
  if (isValuelessOperator(next.operator) && Object.hasOwn(changes, "operator")) next.value = "";
  return next;
}
