// Checks made before row 1 of a run, so that nothing is built for a run
// that cannot give what was asked: combinations refused, the signer's name
// asked once, merged output with one password, and the warnings that name
// steps taking no part and references to columns the CSV lacks.

import { SIGNING_NAME_KEY } from "../../signing/credentials.js";
import { elementMaps } from "../../elements/element-maps.js";
import { activeStepsFor, resolveRowPassword } from "./single-document.js";
import { getAutomationWorkflow } from "../../state/automation-state.js";
import { STEP_TYPES, firstOfType, stepsOfType } from "../step-types.js";

const REFERENCE = /\{\{(.+?)\}\}/g;
const TEXT_FIELDS = Object.freeze(["text", "search", "replace", "password", "title", "author", "subject", "keywords"]);
const EXTRACTION_TYPES = new Set(["extract-tables", "extract-images"]);

const has = (steps, type) => firstOfType(steps, type) !== null;

function referencesOf(text, names) {
  for (const match of String(text ?? "").matchAll(REFERENCE)) names.add(match[1]);
}

// Every "{{name}}" of the workflow's step texts and of its text boxes.
function workflowReferences(workflow) {
  const names = new Set();
  const ids = new Set();
  for (const step of workflow) {
    for (const field of TEXT_FIELDS)
      if (typeof step.config?.[field] === "string") referencesOf(step.config[field], names);
    if (STEP_TYPES[step.type]?.variableText && !step.config?.isVariable)
      for (const id of step.elementIds ?? []) ids.add(String(id));
  }
  for (const records of elementMaps.annotations.values()) {
    for (const record of records ?? []) if (ids.has(String(record?.id))) referencesOf(record.text, names);
  }
  return names;
}

/** The references of the workflow and of `pattern` that name no column of `headers`, each once. */
export function missingColumnReferences(workflow, headers, pattern) {
  const names = workflowReferences(workflow);
  for (const match of String(pattern ?? "").matchAll(/\{\{([A-Za-z0-9_]+)\}\}/g))
    if (match[1] !== "row") names.add(match[1]);
  const known = new Set(headers ?? []);
  return [...names].filter((name) => !known.has(name));
}

function askSignerName() {
  const stored = localStorage.getItem(SIGNING_NAME_KEY);
  if (stored && stored.trim()) return stored.trim();
  const typed = window.prompt("Enter your name for the digital signature certificate:");
  return String(typed ?? "").trim();
}

/**
 * Checks the run of `rows` (an empty list for a run without CSV data) in
 * `mode`. Answers {warnings, signerName, mergedPassword}; throws the
 * message of a run that must not start.
 */
export function preflightRun({ rows, mode, pattern, headers }) {
  const workflow = getAutomationWorkflow();
  const warnings = [];
  const perRow = (rows.length > 0 ? rows : [null]).map((row) => activeStepsFor(row).steps);
  const splitPath = rows.length === 0 && has(perRow[0], "split");
  if (rows.length > 0 && has(workflow, "split"))
    warnings.push("The Split PDF step takes no part while CSV data is loaded.");
  if (splitPath && perRow[0].some((step) => EXTRACTION_TYPES.has(step.type))) {
    warnings.push("Extraction steps take no part when the document is split.");
  }
  if (splitPath && has(perRow[0], "digital-sign")) {
    throw new Error(
      "A Digital Signature step cannot run together with a Split PDF step: the parts would not carry the signature.",
    );
  }
  const protects = (steps) => stepsOfType(steps, "password").some((step) => String(step.config?.password ?? "") !== "");
  if (perRow.some((steps) => has(steps, "digital-sign") && protects(steps))) {
    throw new Error(
      "A Password step and a Digital Signature step cannot run on the same document: encrypting the file would break its signature.",
    );
  }
  const passwords = perRow.map((steps, index) => resolveRowPassword(steps, rows.length > 0 ? rows[index] : null));
  let mergedPassword = null;
  if (mode === "combined" && rows.length > 0) {
    if (new Set(passwords).size > 1) {
      throw new Error(
        "Merged output has one password, but the rows give different passwords. Use separate output or one password for every row.",
      );
    }
    mergedPassword = passwords[0];
  }
  const missing = missingColumnReferences(workflow, headers, rows.length > 0 ? pattern : "");
  if (missing.length > 0) {
    warnings.push(
      `These references name no CSV column and are written as they are: ${missing.map((name) => `{{${name}}}`).join(", ")}.`,
    );
  }
  let signerName = "";
  if (!splitPath && perRow.some((steps) => has(steps, "digital-sign"))) {
    signerName = askSignerName();
    if (signerName === "") throw new Error("The Digital Signature step needs a signer name; nothing was signed.");
  }
  return { warnings, signerName, mergedPassword };
}
