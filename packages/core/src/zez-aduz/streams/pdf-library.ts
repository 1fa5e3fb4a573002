// The PDF object library, one import for Node and the bundles. Node loads
// the package's CommonJS build, whose names only appear on the default
// export; esbuild loads its ES build, whose names are the namespace itself.

import { PdfEngineError } from "../contracts/engine-error";
import * as pdfLibNamespace from "pdf-lib-plus-encrypt";

type PdfLibrary = typeof pdfLibNamespace;

function resolvePdfLibrary(): PdfLibrary {
  if (typeof (pdfLibNamespace as Partial<PdfLibrary>).PDFDocument === "function") return pdfLibNamespace;
  const commonJsExports = Reflect.get(pdfLibNamespace, "default") as PdfLibrary | undefined;
  if (commonJsExports && typeof commonJsExports.PDFDocument === "function") return commonJsExports;
  throw new PdfEngineError("The PDF library pdf-lib-plus-encrypt could not be loaded.");
}

const library = resolvePdfLibrary();

export const {
  PDFArray,
  PDFBool,
  PDFCatalog,
  PDFContext,
  PDFDict,
  PDFDocument,
  PDFHexString,
  PDFInvalidObject,
  PDFName,
  PDFNull,
  PDFNumber,
  PDFObjectStream,
  PDFRawStream,
  PDFRef,
  PDFStream,
  PDFString,
  PDFTrailer,
  PDFWriter,
  decodePDFRawStream,
  PDFObjectCopier,
  PDFPage,
  PDFPageLeaf,
  PDFPageTree,
} = library;

export type PDFArray = pdfLibNamespace.PDFArray;
export type PDFBool = pdfLibNamespace.PDFBool;
export type PDFCatalog = pdfLibNamespace.PDFCatalog;
export type PDFContext = pdfLibNamespace.PDFContext;
export type PDFDict = pdfLibNamespace.PDFDict;
export type PDFDocument = pdfLibNamespace.PDFDocument;
export type PDFHexString = pdfLibNamespace.PDFHexString;
export type PDFInvalidObject = pdfLibNamespace.PDFInvalidObject;
export type PDFObjectStream = pdfLibNamespace.PDFObjectStream;
export type PDFTrailer = pdfLibNamespace.PDFTrailer;
export type PDFWriter = pdfLibNamespace.PDFWriter;
export type PDFName = pdfLibNamespace.PDFName;
export type PDFPageLeaf = pdfLibNamespace.PDFPageLeaf;
export type PDFPageTree = pdfLibNamespace.PDFPageTree;
export type PDFObject = pdfLibNamespace.PDFObject;
export type PDFRawStream = pdfLibNamespace.PDFRawStream;
export type PDFRef = pdfLibNamespace.PDFRef;
export type PDFStream = pdfLibNamespace.PDFStream;
export type PDFString = pdfLibNamespace.PDFString;
