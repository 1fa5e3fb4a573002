// The configuration panels of the document and extraction steps: flatten,
// compress, password, metadata, find and replace, split, OCR, digital
// signature, and table and image extraction.

import { outputBaseName } from "../output-texts.js";
import { button, checkField, fileButton, group, h, hint, numberField, row, selectField, textField } from "./fields.js";
import { getAutomationCSVData } from "../../../state/automation-state.js";
import { bytesToBase64 } from "../../../bytes.js";
import { insertReplaceVariable } from "../../data/columns.js";
import { getOriginalPDFFilename } from "../../../state/document-name.js";

// Certificate files are a few kilobytes; anything far larger is not one.
const MAX_CERTIFICATE_BYTES = 1024 * 1024;

const pagesField = (step, label = "Apply to Pages") => group(label, textField(step, "pages", { fallback: "all" }));

function replaceChips(step, refresh) {
  const headers = getAutomationCSVData()?.headers ?? [];
  if (headers.length === 0) return null;
  return h(
    "div",
    { className: "variable-chips" },
    headers.map((column) =>
      button(`{{${column}}}`, {
        className: "variable-chip",
        on: {
          click: () => {
            insertReplaceVariable(step.id, column);
            refresh();
          },
        },
      }),
    ),
  );
}

function searchReplace(step, { refresh }) {
  return [
    group("Find", textField(step, "search", { placeholder: "Text to find" })),
    group("Replace With", [
      textField(step, "replace", { placeholder: "Replacement text" }),
      replaceChips(step, refresh),
    ]),
    group(
      "Replace",
      selectField(
        step,
        "replaceMode",
        [
          ["all", "All occurrences"],
          ["first", "First only"],
        ],
        { fallback: "all" },
      ),
    ),
    checkField(step, "caseSensitive", { label: "Case sensitive" }),
  ];
}

function splitPattern() {
  const name = getOriginalPDFFilename();
  return `${name ? outputBaseName(name) : "document"}_{{page}}.pdf`;
}

function split(step, { refresh }) {
  const method = step.config.method ?? "single";
  const fallback = splitPattern();
  return [
    group(
      "Split Method",
      selectField(
        step,
        "method",
        [
          ["single", "Into Single Pages"],
          ["interval", "Every N Pages"],
          ["ranges", "Custom Ranges"],
        ],
        { fallback: "single", onChange: refresh },
      ),
    ),
    method === "interval" ? group("Pages per File", numberField(step, "interval", { fallback: 1, min: 1 })) : null,
    method === "ranges"
      ? group("Page Ranges", [
          textField(step, "ranges", { placeholder: "1-3, 4-6, 7-10" }),
          hint("Separate ranges with commas"),
        ])
      : null,
    group("Output Filename", [
      textField(step, "filenamePattern", { fallback, placeholder: fallback }),
      hint("Use {{page}} for page number, {{range}} for range"),
    ]),
  ];
}

function ocr(step) {
  return [
    group("OCR Options", [
      checkField(step, "addTextLayer", {
        label: "Add searchable text layer",
        checked: step.config.addTextLayer !== false,
      }),
      checkField(step, "copyText", { label: "Copy text to output" }),
    ]),
    pagesField(step),
  ];
}

async function chooseCertificate(input, { update, refresh }) {
  const file = input.files?.[0];
  input.value = "";
  if (!file) return;
  if (file.size > MAX_CERTIFICATE_BYTES) {
    window.alert(`The certificate file "${file.name}" is too large (at most 1 MB).`);
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  update({ certData: bytesToBase64(bytes), certFilename: file.name });
  refresh();
}

function digitalSign(step, edits) {
  const custom = step.config.certType === "custom";
  const [select, input] = fileButton("Select", {
    accept: ".p12,.pfx",
    onFiles: (chosen) => chooseCertificate(chosen, edits),
  });
  return [
    group(
      "Certificate",
      selectField(
        step,
        "certType",
        [
          ["quillspan", "Quillspan Certificate (Default)"],
          ["custom", "Custom Certificate"],
        ],
        { fallback: "quillspan", onChange: edits.refresh },
      ),
    ),
    custom
      ? group(
          "Certificate File (.p12/.pfx)",
          row([
            h("span", { className: "config-file-name", text: step.config.certFilename || "No file selected" }),
            select,
            input,
          ]),
        )
      : null,
    custom
      ? group(
          "Certificate Password",
          textField(step, "certPassword", { type: "password", placeholder: "Enter password" }),
        )
      : null,
    custom
      ? null
      : hint("Documents will be signed with Quillspan's certificate to prove authenticity and detect tampering."),
    group("Reason (optional)", textField(step, "reason", { placeholder: "e.g., Approved" })),
    group("Location (optional)", textField(step, "location", { placeholder: "e.g., New York, NY" })),
  ];
}

export const DOCUMENT_PANELS = Object.freeze({
  flatten: () => [hint("Flattening bakes all form fields and annotations into the PDF, making them non-editable.")],
  compress: (step) => [
    group(
      "Compression Level",
      selectField(
        step,
        "level",
        [
          ["none", "None"],
          ["low", "Low"],
          ["medium", "Medium"],
          ["high", "High"],
          ["maximum", "Maximum"],
        ],
        { fallback: "medium" },
      ),
    ),
  ],
  password: (step) => [
    group("Password", textField(step, "password", { type: "password", placeholder: "Enter password" })),
  ],
  metadata: (step) => [
    group("Title", textField(step, "title")),
    group("Author", textField(step, "author")),
    group("Subject", textField(step, "subject")),
    group("Keywords", textField(step, "keywords", { placeholder: "comma, separated, keywords" })),
  ],
  "search-replace": searchReplace,
  split,
  ocr,
  "digital-sign": digitalSign,
  "extract-tables": (step) => [
    pagesField(step, "Pages"),
    group(
      "Output Format",
      selectField(
        step,
        "format",
        [
          ["csv", "CSV"],
          ["json", "JSON"],
        ],
        { fallback: "csv" },
      ),
    ),
  ],
  "extract-images": (step) => [
    pagesField(step, "Pages"),
    group(
      "Image Format",
      selectField(
        step,
        "format",
        [
          ["png", "PNG"],
          ["jpg", "JPEG"],
        ],
        { fallback: "png" },
      ),
    ),
  ],
});
