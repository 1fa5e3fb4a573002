// The page's codes bundle: scanning rendered pages for codes and drawing new ones.
export { CodeScanError, DEFAULT_MAX_CODES, scanCanvasForCodes, scanImageDataForCodes } from "./code-scan";
export type { DetectedCode, ScanOptions } from "./code-scan";
export { generateBarcodeDataUrl, generateQrCodeDataUrl } from "./code-images";
