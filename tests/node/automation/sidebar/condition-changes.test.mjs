// Editing a step's condition: the resets that keep it consistent.
import { test } from "node:test";
import assert from "node:assert/strict";
import { applyConditionChange } from "../../../../public/js/automation/sidebar/condition-changes.js";
import { getDefaultConditionConfig } from "../../../../public/js/automation/conditions.js";

const base = (fields = {}) => ({ ...getDefaultConditionConfig(), ...fields });

const cases = [
  [
    "enabling without a Variables step picks page count",
    base(),
    { enabled: true },
    false,
    { enabled: true, field: "page_count" },
  ],
  ["enabling with a Variables step keeps csv", base(), { enabled: true }, true, { enabled: true, field: "csv" }],
  [
    "file size gets its first operator and KB",
    base({ enabled: true, operator: "contains", value: "9", unit: "" }),
    { field: "file_size" },
    true,
    { field: "file_size", operator: "equals", unit: "kb", value: "" },
  ],
  [
    "a kept operator stays, the column and value are cleared",
    base({ enabled: true, column: "age", operator: "gt", value: "3" }),
    { field: "page_count" },
    true,
    { field: "page_count", operator: "gt", column: "", value: "" },
  ],
  [
    "document text resets gt to contains",
    base({ enabled: true, operator: "gt" }),
    { field: "text_contains" },
    true,
    { field: "text_contains", operator: "contains" },
  ],
  [
    "is empty clears the value",
    base({ enabled: true, value: "x" }),
    { operator: "is_empty" },
    true,
    { operator: "is_empty", value: "" },
  ],
  [
    "a value change keeps the rest",
    base({ enabled: true, field: "page_count", operator: "lt" }),
    { value: "4" },
    false,
    { field: "page_count", operator: "lt", value: "4" },
  ],
];
for (const [name, condition, changes, hasVariables, expected] of cases) {
  test(name, () => {
    const result = applyConditionChange(condition, changes, hasVariables);
    for (const [key, value] of Object.entries(expected)) assert.equal(result[key], value, key);
  });
}
