// Merging several chosen files into one new document, in the order given:
// every page of each PDF, and one page per image. Each PDF's links,
// named destinations and bookmarks come along, its bookmarks under one
// top-level bookmark named after its file.

import { readMergeablePdf } from "./decryption.js";
import { normalizeMergeFileType } from "./file-types.js";
import { decodeImageForPdfImport, imagePageSize } from "./image-import.js";
import { clonePdfByteArray } from "../elements/pdf-bytes.js";
import { carryNavigation, detachLinkDestinations } from "./navigation/carry.js";

const PDF_ENDING = /\.pdf$/i;

/** The title of the bookmark that holds a merged file's bookmarks: its name without ".pdf". */
export function bookmarkGroupTitle(fileName) {
  return String(fileName ?? "").replace(PDF_ENDING, "") || "document";
}

async function appendImagePage(doc, file) {
  const { data, width, height, isPng } = await decodeImageForPdfImport(file);
  const image = isPng ? await doc.embedPng(data) : await doc.embedJpg(data);
  const size = imagePageSize(width, height);
  const page = doc.addPage([size.width, size.height]);
  page.drawImage(image, { x: 0, y: 0, width: size.width, height: size.height });
}

/**
 * Copies every page of a chosen PDF ({bytes, pdfDoc} of the decryption
 * step) to the end of `doc`, in order, with its links and named
 * destinations; its bookmarks are added after those of `doc` under one
 * bookmark titled `title`, leading to its first page. `PDFLib` defaults to
 * the page's library. Changes the source's links (see
 * detachLinkDestinations). Rejects when pdf-lib cannot load it.
 */
export async function appendPdfPages(doc, { bytes, pdfDoc }, { title = "document", PDFLib = window.PDFLib } = {}) {
  const source = pdfDoc ?? (await PDFLib.PDFDocument.load(bytes, { ignoreEncryption: true }));
  const before = doc.getPages();
  detachLinkDestinations(source, PDFLib);
  const sourcePages = source.getPages().map((page) => page.ref);
  const pages = await doc.copyPages(source, source.getPageIndices());
  for (const page of pages) doc.addPage(page);
  const own = before.map((page) => page.ref);
  carryNavigation(
    doc,
    [
      { doc, sameDocument: true, pages: own, pageMap: new Map(own.map((ref) => [ref, ref])), outputPages: before },
      {
        doc: source,
        pages: sourcePages,
        pageMap: new Map(sourcePages.map((ref, i) => [ref, pages[i].ref])),
        outputPages: pages,
        title,
      },
    ],
    PDFLib,
  );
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
      await appendPdfPages(doc, source, { title: bookmarkGroupTitle(file.name) });
    } else console.warn(`Skipping unsupported file: ${file.name}`);
  }
  // No default blank page: files without pages merge into a document
  // without pages, which the open refuses.
  const saved = await doc.save({ updateFieldAppearances: true, addDefaultPage: false });
  return { pdfData: clonePdfByteArray(saved), pdfDoc: doc, password };
}
