// The part of qrcode's API the codes bundle uses (the package ships no types).
declare module "qrcode" {
  export interface QRCodeToDataURLOptions {
    width?: number;
    margin?: number;
    errorCorrectionLevel?: "L" | "M" | "Q" | "H";
    type?: "image/png" | "image/jpeg" | "image/webp";
  }
  export interface QRCodeMatrix {
    size: number;
    get(row: number, column: number): number;
  }
  export function toDataURL(text: string, options?: QRCodeToDataURLOptions): Promise<string>;
  export function create(
    text: string,
    options?: { errorCorrectionLevel?: "L" | "M" | "Q" | "H" },
  ): { modules: QRCodeMatrix };
  const QRCode: { toDataURL: typeof toDataURL; create: typeof create };
  export default QRCode;
}
