// The editor's facts a run judges its steps on: the page count, the opened
// file's size and text for conditions, the texts of placed elements and
// the parsed CSV for validation.

import { elementMaps } from "../../elements/element-maps.js";
import { getCurrentPdf, getDecryptedPdfData, getPdfDoc } from "../../state/loaded-state.js";
import { getTextLayerSpans } from "../../search/text-layer-model.js";
import { getTotalPageCount } from "../conditions.js";
import { getAutomationCSVData } from "../../state/automation-state.js";

/** The document's page count for automation (the page boxes, else the loaded documents). */
export function totalPageCount() {
  return getTotalPageCount({
    pageBoxCount: document.querySelectorAll("#pdf-container .page").length,
    renderedPageCount: getCurrentPdf()?.numPages ?? 0,
    libraryPageCount: getPdfDoc()?.getPageCount?.() ?? 0,
  });
}

function readDocumentText() {
  let text = "";
  for (const pageBox of document.querySelectorAll("#pdf-container .page")) {
    for (const span of getTextLayerSpans(pageBox.querySelector(".textLayer"))) {
      if (span.dataset.edited !== "true") text += `${span.textContent} `;
    }
  }
  return text.trim();
}

/** The facts conditions are judged on (`buildAutomationConditionContext`'s `editor`). */
export function conditionFacts() {
  return {
    pageCount: totalPageCount(),
    fileSizeBytes: getDecryptedPdfData()?.byteLength ?? getDecryptedPdfData()?.length ?? 0,
    readDocumentText: () => readDocumentText(),
  };
}

function recordText(mapName, id) {
  for (const records of elementMaps[mapName].values()) {
    const record = (records ?? []).find((item) => String(item?.id) === String(id));
    if (record) return String(record.textarea?.value ?? record.text ?? "");
  }
  return null;
}

/** The facts validation judges a workflow on (`getAutomationValidationErrors`'s `env`). */
export function validationFacts() {
  return {
    totalPages: totalPageCount(),
    csvData: getAutomationCSVData() ?? null,
    textBoxText: (id) => recordText("annotations", id),
    commentText: (id) => recordText("comments", id),
  };
}
