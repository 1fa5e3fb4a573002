// Extraction outputs of one document: its images (through the image
// extraction) and its tables (through the table extractor), as files named
// after the document's base name.

import { parsePageRangeIndices } from "../../pages/page-ranges.js";
import { updateProgress } from "./progress-overlay.js";
import { firstOfType } from "../step-types.js";
import { pdfLib } from "../../export/document-access.js";
import { extractImagesFromPdfBytes } from "../../conversions/image-files.js";
import { extractPDFTables } from "../../tables/index.js";

const PDF_TYPE = "application/pdf";
const CSV_TYPE = "text/csv;charset=utf-8;";
const JSON_TYPE = "application/json";

async function imageOutputs(bytes, step, baseName) {
  updateProgress(1, 1, "Extracting images...");
  const format = step.config?.format === "jpg" ? "jpg" : "png";
  const result = await extractImagesFromPdfBytes(bytes, step.config?.pages || "all", format);
  for (const warning of result?.warnings ?? []) console.warn("[automation]", warning);
  return (result?.images ?? []).map((image) => ({
    name: `${baseName}_image_p${image.pageNum}_${image.index}.${format}`,
    blob: image.blob,
    type: "image",
  }));
}

// The bytes as they are when the page list selects every page or none;
// else a document of the selected pages.
async function buildFilteredPdfBlob(bytes, pages) {
  const text = String(pages ?? "").trim();
  if (text === "" || text.toLowerCase() === "all") return new Blob([bytes], { type: PDF_TYPE });
  const PDFLib = pdfLib();
  const source = await PDFLib.PDFDocument.load(bytes);
  const count = source.getPageCount();
  const indices = parsePageRangeIndices(text, count);
  if (indices.length === 0 || indices.length === count) return new Blob([bytes], { type: PDF_TYPE });
  const filtered = await PDFLib.PDFDocument.create();
  for (const page of await filtered.copyPages(source, indices)) filtered.addPage(page);
  return new Blob([await filtered.save({ updateFieldAppearances: true, useObjectStreams: false })], { type: PDF_TYPE });
}

async function tableOutputs(bytes, step, baseName) {
  updateProgress(1, 1, "Extracting tables...");
  const source = await buildFilteredPdfBlob(bytes, step.config?.pages);
  const result = await extractPDFTables(source, {
    combineByHeaders: true,
    combineByColumns: false,
    onError: (error) => console.error("[automation] table extraction:", error),
  });
  if (step.config?.format === "json") {
    return (result?.rawData?.tables ?? []).map((table, index) => ({
      name: `${baseName}_table${index + 1}.json`,
      blob: new Blob([JSON.stringify(table, null, 2)], { type: JSON_TYPE }),
      type: "table",
    }));
  }
  const csv = String(result?.csvData ?? "");
  return csv === ""
    ? []
    : [{ name: `${baseName}_tables.csv`, blob: new Blob([csv], { type: CSV_TYPE }), type: "table" }];
}

/**
 * The image and table files of the first active extraction steps of `row`
 * (the steps computed for the row unless `activeSteps` is given) from the
 * document `pdfBlob`, named after `baseName`.
 * @param {Blob} pdfBlob
 * @param {string} baseName
 * @param {any} row
 * @param {any[] | null | undefined} activeSteps
 * @param {{activeStepsFor?: (row: any) => {steps: any[]}}} [options]
 */
/**
 * @param {Blob} pdfBlob
 * @param {string} baseName
 * @param {unknown} row
 * @param {{ type: string, config?: object }[] | null} activeSteps
 * @param {{ activeStepsFor?: (row: unknown) => { steps: { type: string, config?: object }[] } }} [options]
 */
export async function collectExtractionOutputs(pdfBlob, baseName, row, activeSteps, { activeStepsFor } = {}) {
  const steps = activeSteps ?? activeStepsFor(row).steps;
  const images = firstOfType(steps, "extract-images");
  const tables = firstOfType(steps, "extract-tables");
  if (!images && !tables) return [];
  const bytes = new Uint8Array(await pdfBlob.arrayBuffer());
  const outputs = [];
  if (images) {
    try {
      outputs.push(...(await imageOutputs(bytes.slice(), images, baseName)));
    } catch (error) {
      throw new Error(`The images could not be extracted: ${error?.message ?? error}`);
    }
  }
  if (tables) {
    try {
      outputs.push(...(await tableOutputs(bytes.slice(), tables, baseName)));
    } catch (error) {
      console.error("[automation] The tables could not be extracted:", error);
    }
  }
  return outputs;
}
