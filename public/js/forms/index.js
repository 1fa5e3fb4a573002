// Entry of the form helpers: publishes, bound to the page's libraries and
// open document, the XFA flattening that the export calls through the
// window, and the form report and value import of the inspection bridge and
// automation.

import { formFields } from "../elements/element-maps.js";
import { markDocumentChanged } from "../elements/editor-state.js";
import { createPdfJsDocumentOptions, getPdfjsLib } from "../render/pdfjs-setup.js";
import { getPdfDoc } from "../state/loaded-state.js";
import { buildFormReport } from "./field-inspection.js";
import { importFormValues } from "./value-import.js";
import { flattenXfaPdf } from "./xfa-flatten.js";
import { provideHooks } from "../wiring/hooks.js";

const NO_DOCUMENT = "No PDF document is open.";

// pdf-lib is evaluated on first read of its global, so it is read per call.
function pdfLib() {
  if (!window.PDFLib) throw new Error("The PDF library (pdf-lib) is not loaded");
  return window.PDFLib;
}

function openDocument() {
  const pdfDoc = getPdfDoc();
  if (!pdfDoc) throw new Error(NO_DOCUMENT);
  return pdfDoc;
}

function createCanvas(width, height) {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

/** The window functions of the form helpers. */
export function formHelperFunctions() {
  return {
    flattenXfaPdfInBrowser: (sourcePdfDoc, pdfBytes) => {
      const pdfjsLib = getPdfjsLib();
      if (!pdfjsLib) throw new Error("The rendering library (pdf.js) is not loaded");
      return flattenXfaPdf(sourcePdfDoc, pdfBytes, {
        PDFLib: pdfLib(),
        pdfjsLib,
        createCanvas,
        documentOptions: createPdfJsDocumentOptions(),
      });
    },
    inspectEditorFormData: () => buildFormReport(openDocument(), { PDFLib: pdfLib() }),
    importEditorFormValues: (values) =>
      importFormValues(openDocument(), values, {
        PDFLib: pdfLib(),
        formFields,
        onChanged: markDocumentChanged,
      }),
  };
}

/**
 * The form helpers, for the export's form seams, the inspection bridge and automation.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  const { flattenXfaPdfInBrowser: _hookOnly, ...published } = formHelperFunctions();
  return { values: published };
}

/** Provides the inspection dialog's form hooks. */
export function installFormHelpers() {
  const functions = formHelperFunctions();
  provideHooks({
    flattenXfaPdfInBrowser: functions.flattenXfaPdfInBrowser,
    inspectEditorFormData: functions.inspectEditorFormData,
    importEditorFormValues: functions.importEditorFormValues,
  });
}
