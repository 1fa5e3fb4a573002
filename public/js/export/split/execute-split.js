// `executeSplit`: the edited document cut into parts, saved as one PDF or
// as a ZIP of them through the page's single save path.

import { exportPdfBytes } from "../generate-pdf.js";
import { getPdfDoc, jsZip, pdfLib } from "../document-access.js";
import { nativeSaveOrDownload } from "../native-save.js";
import { exportPassword, exportPermissions } from "../password-dialog.js";
import { buildSplitParts, packSplitArchive } from "./split-parts.js";
import {
  buildSplits,
  describeSplitRangeProblem,
  parseSplitRangeSpec,
  safeEntryName,
  splitArchiveName,
} from "./split-ranges.js";
import { getOriginalPDFFilename } from "../../state/document-name.js";

const PDF_TYPE = "application/pdf";
const NOTHING_PRODUCED = "No files to split: the specified ranges produced no valid output.";

async function sourceBytes(extra) {
  if (extra.baseBlob) return new Uint8Array(await new Response(extra.baseBlob).arrayBuffer());
  // The parts are protected one by one below; a protected whole could not be cut.
  return (await exportPdfBytes({ skipPassword: true })).bytes;
}

/**
 * Splits the edited document. `splitType` "single", "range" (pages of
 * `rangeStr`) or "interval" (runs of `interval` pages, a whole number ≥ 1);
 * `filenamePattern` names each part ("{{page}}", "{{range}}"; the default
 * part name when empty). `extra.baseBlob` is split instead of the export's
 * output; `extra.password` protects every part (else the Lock setting's
 * password does). Resolves with the number of files produced: 0 without a
 * document or when no part results (then the range problem is alerted).
 * Rejects when the export, a part or the archive fails; nothing is saved then.
 */
export async function executeSplit(splitType, rangeStr, interval, filenamePattern, extra = {}) {
  if (!extra.baseBlob && !getPdfDoc()) return 0;
  const bytes = await sourceBytes(extra);
  if (!bytes) return 0;
  const PDFLib = pdfLib();
  const source = await PDFLib.PDFDocument.load(bytes);
  const total = source.getPageCount();
  const splits = buildSplits(splitType, total, { rangeStr, interval, pattern: filenamePattern || undefined });
  if (splits.length === 0) {
    window.alert(describeSplitRangeProblem(parseSplitRangeSpec(rangeStr, total), total) || NOTHING_PRODUCED);
    return 0;
  }
  const password = extra.password || exportPassword() || "";
  // A part protected with the document's own kept password keeps its permissions too.
  const permissions = extra.password ? null : exportPermissions();
  const parts = await buildSplitParts(source, splits, { PDFLib, password, permissions });
  if (parts.length === 1) {
    await nativeSaveOrDownload(
      new Blob([parts[0].bytes], { type: PDF_TYPE }),
      safeEntryName(parts[0].name),
      "PDF Files",
      ["pdf"],
    );
  } else {
    const archive = await packSplitArchive(parts, jsZip());
    await nativeSaveOrDownload(archive, safeEntryName(splitArchiveName(getOriginalPDFFilename())), "ZIP Files", [
      "zip",
    ]);
  }
  return parts.length;
}
