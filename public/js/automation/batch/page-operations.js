// The page operations a run applies to one built document with pdf-lib, in
// the order the run calls them: rotation of the built pages, added pages,
// merged files, deleted, cropped and reordered pages. Each takes the
// loaded document and the step's configuration; failures are the caller's
// to log. No DOM.

import { parsePageRangeIndices, resolvePageSpecIndices } from "../../pages/page-ranges.js";
import { cropBoxForVisualMargins } from "../../export/compose/placement.js";
import { normalizeRotation } from "../../render/rotation.js";
import { ADD_PAGE_DEFAULTS } from "../step-types.js";

const PAGE_SIZES = Object.freeze({ letter: [612, 792], a4: [595.28, 841.89], legal: [612, 1008] });
const DEFAULT_ROTATION = 90;

const orDefault = (value, fallback) => (value === undefined || value === null || value === "" ? fallback : value);

/**
 * Turns the built pages whose original page number the rotate steps select
 * (`builtOriginals[i]`: the original page of built page i, or null for a
 * page the build did not take from the document) by each step's degrees on
 * top of their /Rotate. `originalCount`: the loaded document's page count.
 */
export function applyRotateSteps(pdfDoc, steps, builtOriginals, originalCount, PDFLib) {
  const pages = pdfDoc.getPages();
  for (const step of steps) {
    const degrees = Number(orDefault(step.config?.degrees, DEFAULT_ROTATION));
    const chosen = new Set(
      resolvePageSpecIndices(step.config?.pages ?? "all", originalCount).map((index) => index + 1),
    );
    pages.forEach((page, index) => {
      const original = builtOriginals[index];
      if (original === null || original === undefined || !chosen.has(original)) return;
      page.setRotation(PDFLib.degrees(normalizeRotation(page.getRotation().angle + degrees)));
    });
  }
}

function insertionIndex(config, pageCount) {
  const position = orDefault(config.position, ADD_PAGE_DEFAULTS.position);
  if (position === "start") return 0;
  if (position === "after")
    return Math.min(Math.max(0, Number(orDefault(config.afterPage, ADD_PAGE_DEFAULTS.afterPage)) || 0), pageCount);
  return pageCount;
}

/** Inserts `count` blank pages of `pageSize` at the step's place. */
export function applyAddPages(pdfDoc, config = {}) {
  const count = Math.max(0, Math.floor(Number(orDefault(config.count, ADD_PAGE_DEFAULTS.count)) || 0));
  const pageCount = pdfDoc.getPageCount();
  const sizeKey = orDefault(config.pageSize, ADD_PAGE_DEFAULTS.pageSize);
  let size = PAGE_SIZES[sizeKey] ?? PAGE_SIZES.letter;
  if (sizeKey === "same" && pageCount > 0) {
    const first = pdfDoc.getPage(0).getSize();
    size = [first.width, first.height];
  }
  let index = insertionIndex(config, pageCount);
  for (let added = 0; added < count; added += 1) {
    pdfDoc.insertPage(index, size);
    index += 1;
  }
}

async function bytesOf(data) {
  if (data instanceof Blob) return new Uint8Array(await data.arrayBuffer());
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  throw new Error("A merge file has no bytes");
}

function kindOf(file) {
  if (file.kind === "pdf" || file.kind === "image") return file.kind;
  const type = String(file.type ?? "").toLowerCase();
  const name = String(file.name ?? "").toLowerCase();
  if (type.includes("pdf") || name.endsWith(".pdf")) return "pdf";
  if (/png|jpe?g/.test(type) || /\.(png|jpe?g)$/.test(name)) return "image";
  return null;
}

const isPng = (file) =>
  String(file.type ?? "")
    .toLowerCase()
    .includes("png") ||
  String(file.name ?? "")
    .toLowerCase()
    .endsWith(".png");

/**
 * Inserts the step's files at its place: every page of a PDF, one page per
 * PNG or JPEG picture (its own size, or the first or last page's size with
 * the picture scaled to fit and centred). Other files are skipped.
 */
export async function applyMergePdfsStep(pdfDoc, config = {}, PDFLib) {
  const files = Array.isArray(config.files) ? config.files : [];
  const pageCount = pdfDoc.getPageCount();
  let index = insertionIndex(config, pageCount);
  let target = null;
  if ((config.imageFit === "fit-first" || config.imageFit === "fit-last") && pageCount > 0) {
    target = pdfDoc.getPage(config.imageFit === "fit-first" ? 0 : pageCount - 1).getSize();
  }
  for (const file of files) {
    const kind = kindOf(file ?? {});
    if (!kind) continue;
    const bytes = await bytesOf(file.data);
    if (kind === "pdf") {
      const source = await PDFLib.PDFDocument.load(bytes);
      const copies = await pdfDoc.copyPages(source, source.getPageIndices());
      for (const copy of copies) {
        pdfDoc.insertPage(index, copy);
        index += 1;
      }
      continue;
    }
    const picture = isPng(file) ? await pdfDoc.embedPng(bytes) : await pdfDoc.embedJpg(bytes);
    if (target) {
      const page = pdfDoc.insertPage(index, [target.width, target.height]);
      const scale = Math.min(target.width / picture.width, target.height / picture.height);
      const width = picture.width * scale;
      const height = picture.height * scale;
      page.drawImage(picture, { x: (target.width - width) / 2, y: (target.height - height) / 2, width, height });
    } else {
      const page = pdfDoc.insertPage(index, [picture.width, picture.height]);
      page.drawImage(picture, { x: 0, y: 0, width: picture.width, height: picture.height });
    }
    index += 1;
  }
}

/** Removes the pages `config.pages` selects, from the highest index down; answers how many went. */
export function applyDeletePages(pdfDoc, config = {}) {
  const indices = parsePageRangeIndices(String(config.pages ?? ""), pdfDoc.getPageCount());
  for (const index of [...indices].reverse()) pdfDoc.removePage(index);
  return indices.length;
}

/** Sets the crop box of each selected page from margins given as seen on the turned page. */
export function applyCropPages(pdfDoc, config = {}) {
  const pages = pdfDoc.getPages();
  for (const index of resolvePageSpecIndices(config.pages ?? "all", pages.length)) {
    const page = pages[index];
    const media = page.getMediaBox();
    const box = cropBoxForVisualMargins(
      media.width,
      media.height,
      config.left ?? 0,
      config.right ?? 0,
      config.top ?? 0,
      config.bottom ?? 0,
      normalizeRotation(page.getRotation().angle),
    );
    page.setCropBox(media.x + box.x, media.y + box.y, box.width, box.height);
  }
}

/**
 * A new document of the pages `config.newOrder` lists (1-based, duplicates
 * kept, numbers outside the document dropped), or `pdfDoc` itself when it
 * lists none.
 */
export async function applyReorderPages(pdfDoc, config = {}, PDFLib) {
  const count = pdfDoc.getPageCount();
  const order = String(config.newOrder ?? "")
    .split(",")
    .map((part) => Number.parseInt(part.trim(), 10) - 1)
    .filter((index) => Number.isInteger(index) && index >= 0 && index < count);
  if (order.length === 0) return pdfDoc;
  const reordered = await PDFLib.PDFDocument.create();
  const copies = await reordered.copyPages(pdfDoc, order);
  for (const copy of copies) reordered.addPage(copy);
  return reordered;
}
