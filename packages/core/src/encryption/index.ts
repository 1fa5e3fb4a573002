// Reading PDFs protected by the standard security handler, and the
// password entries of revision 6 for writing them.

export { openEncryptedPdf, isEncryptedPdf, PdfDecryptionError, type EncryptedPdf } from "./decrypt-pdf";
export { PdfReadError, DEFAULT_READ_LIMITS, type ReadLimits } from "./pdf-file-reader";
export {
  DEFAULT_BUDGET_LIMITS,
  ReadBudget,
  type BudgetLimits,
  type BudgetOptions,
  type ReadProgress,
} from "./read-budget";
export { revision6Entries, type Revision6Entries } from "./security-handler";
export { md5 } from "./md5";
export { rc4 } from "./rc4";
