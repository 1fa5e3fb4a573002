// Merging several chosen files into one new document, in the order given:
// every page of each PDF, and one page per image.

import { readMergeablePdf } from "./decryption.js";
import { normalizeMergeFileType } from "./file-types.js";
import { decodeImageForPdfImport, imagePageSize } from "./image-import.js";
import { clonePdfByteArray } from "../elements/pdf-bytes.js";

async function appendImagePage(doc, file) {
  const { data, width, height, isPng } = await decodeImageForPdfImport(file);
  const image = isPng ? await doc.embedPng(data) : await doc.embedJpg(data);
  const size = imagePageSize(width, height);
  const page = doc.addPage([size.width, size.height]);
  page.drawImage(image, { x: 0, y: 0, width: size.width, height: size.height });
}

/**
 * Copies every page of a chosen PDF ({bytes, pdfDoc} of the decryption
 * step) to the end of `doc`, in order. Rejects when pdf-lib cannot load it.
 */
export async function appendPdfPages(doc, { bytes, pdfDoc }) {
  const source = pdfDoc ?? (await window.PDFLib.PDFDocument.load(bytes, { ignoreEncryption: true }));
  const pages = await doc.copyPages(source, source.getPageIndices());
  for (const page of pages) doc.addPage(page);
}

/**
 * Merges `files` (a list of File objects) into a new pdf-lib document.
 * Unsupported files are skipped with a console warning. Answers {pdfData
 * (a copy of the saved bytes), pdfDoc, password (the first password typed
 * to open one of the PDFs, else "")}. Rejects with the first failure: an
 * image that cannot be decoded, an encrypted PDF (its pages could only be
 * copied unreadable), a PDF pdf-lib cannot load.
 */
export async function mergePdfs(files) {
  const { PDFDocument } = window.PDFLib;
  const doc = await PDFDocument.create();
  let password = "";
  for (const file of Array.from(files)) {
    const kind = normalizeMergeFileType(file);
    if (kind === "image") await appendImagePage(doc, file);
    else if (kind === "pdf") {
      const source = await readMergeablePdf(file);
      password ||= source.password ?? "";
      await appendPdfPages(doc, source);
    } else console.warn(`Skipping unsupported file: ${file.name}`);
  }
  // No default blank page: files without pages merge into a document
  // without pages, which the open refuses.
  const saved = await doc.save({ updateFieldAppearances: true, addDefaultPage: false });
  return { pdfData: clonePdfByteArray(saved), pdfDoc: doc, password };
}
