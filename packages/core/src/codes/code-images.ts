// Drawing a QR code or a CODE128 barcode as a PNG data URL, in the page.

import JsBarcode from "jsbarcode";
import QRCode from "qrcode";

export interface QrCodeOptions {
  width?: number;
  margin?: number;
  errorCorrectionLevel?: "L" | "M" | "Q" | "H";
}

export interface BarcodeOptions {
  format?: string;
  width?: number;
  height?: number;
  displayValue?: boolean;
}

const BARCODE_MARGIN = 10;

/** A QR code of `value` as a PNG data URL: 512 px wide, a margin of 2 modules, error correction M. */
export function generateQrCodeDataUrl(
  value: string,
  { width = 512, margin = 2, errorCorrectionLevel = "M" }: QrCodeOptions = {},
): Promise<string> {
  return QRCode.toDataURL(String(value), { width, margin, errorCorrectionLevel, type: "image/png" });
}

/**
 * A barcode of `value` drawn on a new canvas, as a PNG data URL: CODE128
 * with bars 2 px wide and 96 px high, the value printed under it, and a
 * margin of 10 px. An encoding the format cannot hold throws.
 */
export function generateBarcodeDataUrl(
  value: string,
  { format = "CODE128", width = 2, height = 96, displayValue = true }: BarcodeOptions = {},
): string {
  const canvas = document.createElement("canvas");
  let valid = true;
  JsBarcode(canvas, String(value), {
    format,
    width,
    height,
    displayValue,
    margin: BARCODE_MARGIN,
    valid: (ok: boolean) => {
      valid = ok;
    },
  });
  if (!valid) throw new Error(`The value cannot be encoded as ${format}.`);
  return canvas.toDataURL("image/png");
}
