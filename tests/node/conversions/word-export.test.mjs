// The Word export's page helpers: the saved name, and the promise facility
// pdf.js needs, installed when the webview's is missing or broken.
import assert from "node:assert/strict";
import { test } from "node:test";
import { docxFileName, ensurePromiseWithResolvers } from "../../../public/js/conversions/word-export.js";
import { setOriginalPDFFilename } from "../../../public/js/state/document-name.js";

test("a missing or throwing withResolvers is replaced by one that settles its promise", async () => {
  for (const broken of [
    undefined,
    () => {
      throw new Error("broken");
    },
    () => ({ promise: null }),
  ]) {
    class Local extends Promise {}
    Local.withResolvers = broken;
    ensurePromiseWithResolvers(Local);
    const { promise, resolve } = Local.withResolvers();
    resolve(7);
    assert.equal(await promise, 7);
    const rejected = Local.withResolvers();
    rejected.reject(new Error("no"));
    await assert.rejects(rejected.promise, /no/);
  }
  // A working one is kept.
  class Working extends Promise {}
  const own = () => {
    let resolve;
    let reject;
    const promise = new Working((yes, no) => {
      resolve = yes;
      reject = no;
    });
    return { promise, resolve, reject };
  };
  Working.withResolvers = own;
  ensurePromiseWithResolvers(Working);
  assert.equal(Working.withResolvers, own);
});

test("the saved name: the Download button's stored name, else the file's, else document, as .docx", () => {
  const page = (stored, original) => {
    setOriginalPDFFilename(original);
    return { dataset: stored ? { filename: stored } : {} };
  };
  assert.deepEqual(
    [
      docxFileName(page("report_medium.pdf", "report.pdf")),
      docxFileName(page(null, "Report.PDF")),
      docxFileName(page(null, undefined)),
      docxFileName(page(null, "notes.final")),
    ],
    ["report_medium.docx", "Report.docx", "document.docx", "notes.final.docx"],
  );
});
