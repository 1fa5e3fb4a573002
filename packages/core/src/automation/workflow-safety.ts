// A workflow file is outside input: on import only known step types and
// known configuration fields of the expected JSON type are kept, ids are
// checked, pictures and merge files are verified; on export secrets, the
// editor's own page bookkeeping and the passwords in CSV columns stay out.
// Pure: the step table and the CSV reader come in as arguments.

import { isPlainObject, type PortableWorkflow, type PortableWorkflowStep, type WorkflowConfig } from "./workflow-core";

/** What the editor knows about step types, handed in by the page. */
export interface WorkflowStepTable {
  isStepType(type: string): boolean;
  placesElements(type: string): boolean;
  defaultConfig(type: string): WorkflowConfig;
  defaultCondition(): WorkflowConfig;
}

/** The CSV reader of the Variables step, handed in by the page. */
export interface WorkflowCsvReader {
  detectDelimiter(text: string): string;
  parseCSVLines(text: string): string[];
  parseCSVLine(line: string, delimiter: string): string[];
}

type Kind = "string" | "number" | "boolean" | "array" | "object" | "nullable-string";

const UNSAFE_KEYS = new Set(["__proto__", "constructor", "prototype"]);
const STEP_ID = /^[A-Za-z0-9_-]{1,100}$/;
const STRICT_BASE64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;
const BASE64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
/** Longest base64 text read for one picture or merge file (characters). */
export const MAX_IMPORTED_BASE64_LENGTH = 256 * 1024 * 1024;
const MAX_NESTING = 32;

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const JPEG_SIGNATURE = [0xff, 0xd8, 0xff];
const PDF_SIGNATURE = [0x25, 0x50, 0x44, 0x46, 0x2d];
const IMAGE_SIGNATURES: Record<string, number[]> = { "image/png": PNG_SIGNATURE, "image/jpeg": JPEG_SIGNATURE };
const PICTURE_FIELDS = new Set(["imageData", "signatureData"]);

// Fields the sidebar and placement add after a step is made: absent from
// the default configuration, yet part of a saved step.
const PLACEMENT_FIELDS: Record<string, Kind> = {
  page: "number",
  x: "number",
  y: "number",
  width: "number",
  height: "number",
};
const LATER_FIELDS: Record<string, Record<string, Kind>> = {
  "add-text": { isVariable: "boolean", variableName: "string" },
  "add-page": { count: "number", position: "string", afterPage: "number", pageSize: "string" },
  split: { filenamePattern: "string" },
  ocr: { pages: "string", addTextLayer: "boolean", copyText: "boolean" },
  "digital-sign": { certType: "string", certFilename: "string", reason: "string", location: "string" },
};

// Fields never carried by a file: secrets, and the numbers of pages an Add
// Page step already added to the document the workflow was made with.
const SECRET_FIELDS: Record<string, string[]> = {
  password: ["password"],
  "digital-sign": ["certData", "certPassword"],
};
const PAGE_BOOKKEEPING = ["addedPages", "pagesCreated"];
// Fields whose text may name CSV columns that hold passwords.
const PASSWORD_SOURCES: Record<string, string> = { password: "password", "digital-sign": "certPassword" };
const REFERENCE = /\{\{(.+?)\}\}/g;

function kindOf(value: unknown): Kind | "null" {
  if (value === null) return "null";
  if (Array.isArray(value)) return "array";
  return typeof value as Kind;
}

/** A JSON value copied without unsafe keys at any depth; deeper than MAX_NESTING is refused. */
export function withoutUnsafeKeys(value: unknown, depth = 0): unknown {
  if (depth > MAX_NESTING) throw new Error("Workflow file is nested too deeply.");
  if (Array.isArray(value)) return value.map((item) => withoutUnsafeKeys(item, depth + 1));
  if (!isPlainObject(value)) return value;
  const copy: Record<string, unknown> = {};
  for (const [key, item] of Object.entries(value)) {
    if (!UNSAFE_KEYS.has(key)) copy[key] = withoutUnsafeKeys(item, depth + 1);
  }
  return copy;
}

/** The bytes of canonical base64 text, or null when the text is not strictly base64 or too long. */
export function decodeStrictBase64(text: unknown): Uint8Array | null {
  if (typeof text !== "string" || text.length > MAX_IMPORTED_BASE64_LENGTH || !STRICT_BASE64.test(text)) return null;
  const padding = text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0;
  if (padding > 0) {
    // Bits past the last byte must be zero, so each byte string has one text.
    const last = BASE64_ALPHABET.indexOf(text[text.length - padding - 1]);
    if ((last & (padding === 2 ? 0x0f : 0x03)) !== 0) return null;
  }
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes;
}

function startsWith(bytes: Uint8Array, signature: number[]): boolean {
  return bytes.length >= signature.length && signature.every((byte, index) => bytes[index] === byte);
}

/** A PNG or JPEG data URL whose bytes are of that format; anything else is null. */
function checkedPicture(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const match = /^data:(image\/png|image\/jpeg);base64,(.*)$/s.exec(value);
  if (!match) return null;
  const bytes = decodeStrictBase64(match[2]);
  return bytes && startsWith(bytes, IMAGE_SIGNATURES[match[1]]) ? value : null;
}

/** A merge file read from a file: a PDF or PNG/JPEG image whose bytes match, or null. */
function checkedMergeFile(value: unknown): Record<string, unknown> | null {
  if (!isPlainObject(value) || typeof value.name !== "string" || typeof value.type !== "string") return null;
  const bytes = decodeStrictBase64(value.data);
  if (!bytes) return null;
  const isPdf = value.kind === "pdf" && value.type === "application/pdf" && startsWith(bytes, PDF_SIGNATURE);
  const signature = IMAGE_SIGNATURES[value.type];
  const isImage = value.kind === "image" && signature !== undefined && startsWith(bytes, signature);
  return isPdf || isImage ? { name: value.name, type: value.type, kind: value.kind, data: bytes } : null;
}

function matches(kind: Kind, value: unknown): boolean {
  const actual = kindOf(value);
  if (kind === "nullable-string") return actual === "null" || actual === "string";
  return actual === kind;
}

function expectedKinds(type: string, table: WorkflowStepTable): Record<string, Kind> {
  const kinds: Record<string, Kind> = {};
  if (table.placesElements(type)) Object.assign(kinds, PLACEMENT_FIELDS);
  for (const [key, value] of Object.entries(table.defaultConfig(type))) {
    const kind = kindOf(value);
    kinds[key] = kind === "null" ? "nullable-string" : kind;
  }
  return Object.assign(kinds, LATER_FIELDS[type] ?? {});
}

function sanitizeCondition(value: unknown, table: WorkflowStepTable): WorkflowConfig | undefined {
  if (!isPlainObject(value)) return undefined;
  const condition: WorkflowConfig = {};
  for (const [key, fallback] of Object.entries(table.defaultCondition())) {
    if (Object.hasOwn(value, key) && kindOf(value[key]) === kindOf(fallback)) condition[key] = value[key];
  }
  return condition;
}

function sanitizeConfig(type: string, config: WorkflowConfig, table: WorkflowStepTable): WorkflowConfig {
  const clean: WorkflowConfig = {};
  for (const [key, kind] of Object.entries(expectedKinds(type, table))) {
    if (!Object.hasOwn(config, key) || !matches(kind, config[key])) continue;
    const value = withoutUnsafeKeys(config[key]);
    if (PICTURE_FIELDS.has(key)) clean[key] = checkedPicture(value);
    else if (type === "merge-pdfs" && key === "files")
      clean[key] = (value as unknown[]).map(checkedMergeFile).filter(Boolean);
    else clean[key] = value;
  }
  const condition = sanitizeCondition(config.condition, table);
  if (condition) clean.condition = condition;
  return clean;
}

/**
 * The steps of a checked workflow file made safe to adopt: an unknown type
 * refuses the whole file ("Workflow step <n> has an unknown type."); each
 * config keeps only the type's known fields whose JSON type matches, with
 * no unsafe keys at any depth, pictures only as verified PNG or JPEG data
 * URLs, merge files only as verified PDF or image bytes; an id is kept only
 * when well formed and not used by an earlier step. Secrets and page
 * bookkeeping are never read.
 */
export function sanitizeImportedSteps(workflow: PortableWorkflow, table: WorkflowStepTable): PortableWorkflowStep[] {
  const seen = new Set<string>();
  return workflow.steps.map((step, index) => {
    if (!table.isStepType(step.type)) throw new Error(`Workflow step ${index + 1} has an unknown type.`);
    const config = sanitizeConfig(step.type, step.config, table);
    const clean: PortableWorkflowStep = { type: step.type, config };
    if (typeof step.id === "string" && STEP_ID.test(step.id) && !seen.has(step.id)) {
      clean.id = step.id;
      seen.add(step.id);
    }
    return clean;
  });
}

function toBase64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let start = 0; start < bytes.length; start += chunk) {
    binary += String.fromCharCode(...bytes.subarray(start, start + chunk));
  }
  return btoa(binary);
}

function quoteField(field: string, delimiter: string): string {
  return /["\r\n]/.test(field) || field.includes(delimiter) ? `"${field.replaceAll('"', '""')}"` : field;
}

/**
 * `csvText` with every value of the named columns emptied (the header line
 * stays as written), and the names of the columns it holds among them.
 * Throws as the CSV reader does on text it cannot read.
 */
export function blankCsvColumns(
  csvText: string,
  columns: ReadonlySet<string>,
  csv: WorkflowCsvReader,
): { text: string; blanked: string[] } {
  const lines = csv.parseCSVLines(csvText);
  if (lines.length === 0 || columns.size === 0) return { text: csvText, blanked: [] };
  const delimiter = csv.detectDelimiter(csvText);
  const headers = csv.parseCSVLine(lines[0], delimiter).map((header) => header.trim());
  const blanked = headers.flatMap((header, index) => (columns.has(header) ? [index] : []));
  if (blanked.length === 0) return { text: csvText, blanked: [] };
  const rows = lines.slice(1).map((line) => {
    const fields = csv.parseCSVLine(line, delimiter);
    for (const index of blanked) if (index < fields.length) fields[index] = "";
    return fields.map((field) => quoteField(field, delimiter)).join(delimiter);
  });
  return { text: [lines[0], ...rows].join("\n"), blanked: blanked.map((index) => headers[index]) };
}

/** The columns that password texts of the steps name through "{{column}}" references. */
export function passwordColumns(steps: ReadonlyArray<{ type: unknown; config?: unknown }>): Set<string> {
  const columns = new Set<string>();
  for (const step of steps) {
    const field = typeof step.type === "string" ? PASSWORD_SOURCES[step.type] : undefined;
    const text = field && isPlainObject(step.config) ? step.config[field] : undefined;
    if (typeof text === "string") for (const match of text.matchAll(REFERENCE)) columns.add(match[1]);
  }
  return columns;
}

/**
 * The steps as a workflow file carries them: {id, type, config} without
 * secrets, page bookkeeping or placed elements; merge file bytes as base64
 * text; every CSV value of a column that feeds a password emptied.
 * `blankedColumns` names those columns so the page can say so.
 */
export function stepsForExport(
  steps: ReadonlyArray<{ id?: unknown; type: unknown; config?: unknown }>,
  csv: WorkflowCsvReader,
): { steps: Array<Record<string, unknown>>; blankedColumns: string[] } {
  const columns = passwordColumns(steps);
  const blankedColumns = new Set<string>();
  const exported = steps.map((step) => {
    const config: WorkflowConfig = isPlainObject(step.config) ? { ...step.config } : {};
    const type = String(step.type);
    for (const field of [...(SECRET_FIELDS[type] ?? []), ...PAGE_BOOKKEEPING]) delete config[field];
    if (type === "merge-pdfs" && Array.isArray(config.files)) {
      config.files = config.files.map((file) =>
        isPlainObject(file) && ArrayBuffer.isView(file.data)
          ? { ...file, data: toBase64(new Uint8Array(file.data.buffer, file.data.byteOffset, file.data.byteLength)) }
          : file,
      );
    }
    if (type === "add-variables" && typeof config.csvData === "string") {
      const { text, blanked } = blankCsvColumns(config.csvData, columns, csv);
      config.csvData = text;
      for (const column of blanked) blankedColumns.add(column);
    }
    return { id: step.id, type, config };
  });
  return { steps: exported, blankedColumns: [...blankedColumns] };
}
