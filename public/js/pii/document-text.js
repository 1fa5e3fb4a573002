// Reads the document text model of the open pdf.js document: every page's
// text content, once per document. A page whose text cannot be read fails
// the whole read with its page number: no count may skip it.

// The core bundle is staged beside the page (build/public/core/), not under js/.
import * as pageText from "/core/index.js";
import { buildDocumentTextModel } from "./document-text-model.js";

const models = new WeakMap();

async function pageContent(pdf, pageNum) {
  try {
    const page = await pdf.getPage(pageNum);
    return { pageNum, content: await page.getTextContent() };
  } catch (error) {
    throw new Error(`The text of page ${pageNum} could not be read (${error?.message ?? error}).`);
  }
}

/** Reads every page's text of `pdf` afresh and builds its model. */
export async function readDocumentTextModel(pdf) {
  const contents = [];
  for (let pageNum = 1; pageNum <= pdf.numPages; pageNum += 1) contents.push(await pageContent(pdf, pageNum));
  return buildDocumentTextModel(contents, pageText);
}

/** The document text model of `pdf`, read on first use and kept for that document. */
export function documentTextModel(pdf) {
  if (!pdf) return Promise.reject(new Error("No document is open."));
  let model = models.get(pdf);
  if (!model) {
    model = readDocumentTextModel(pdf);
    models.set(pdf, model);
    model.catch(() => models.delete(pdf));
  }
  return model;
}
