// The codes bundle as the page serves it: a QR code and a CODE128 barcode
// drawn as PNG data URLs that zbarimg reads exactly, and a canvas holding
// both (the QR code twice) scanned back into three codes.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test, expect, openEditor } from "./support/fixtures.mjs";

function zbarRead(dataUrl) {
  const folder = mkdtempSync(join(tmpdir(), "quillspan-code-"));
  try {
    const file = join(folder, "code.png");
    writeFileSync(file, Buffer.from(dataUrl.replace(/^data:image\/png;base64,/, ""), "base64"));
    return execFileSync("zbarimg", ["--quiet", "--raw", file], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    })
      .split("\n")
      .filter((line) => line !== "");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const QR_TEXT = "Quillspan ✓ https://example.org/a?b=1&c=2";
const BAR_TEXT = "INV-2026-0042";

test("drawn codes read back exactly, and a canvas of them scans into three codes", async ({ page, pageProblems }) => {
  await openEditor(page);
  const made = await page.evaluate(
    async ({ qrText, barText }) => {
      const codes = await import("/js/codes-core.js");
      const qr = await codes.generateQrCodeDataUrl(qrText);
      const bar = codes.generateBarcodeDataUrl(barText);
      const load = (url) =>
        new Promise((resolve, reject) => {
          const image = new Image();
          image.onload = () => resolve(image);
          image.onerror = reject;
          image.src = url;
        });
      const [qrImage, barImage] = await Promise.all([load(qr), load(bar)]);
      const canvas = document.createElement("canvas");
      canvas.width = 1400;
      canvas.height = 1400;
      const context = canvas.getContext("2d");
      context.fillStyle = "#fff";
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.drawImage(qrImage, 20, 20, 400, 400);
      context.drawImage(qrImage, 700, 450, 400, 400);
      context.drawImage(barImage, 40, 1000);
      const found = codes.scanCanvasForCodes(canvas);
      let refused = null;
      try {
        codes.scanCanvasForCodes({ width: 10, height: 10, getContext: () => null });
      } catch (error) {
        refused = error.message;
      }
      return {
        qr,
        bar,
        qrWidth: qrImage.naturalWidth,
        found: found.map(({ text, format }) => `${format} ${text}`).sort(),
        refused,
      };
    },
    { qrText: QR_TEXT, barText: BAR_TEXT },
  );

  expect(zbarRead(made.qr)).toEqual([QR_TEXT]);
  expect(zbarRead(made.bar)).toEqual([BAR_TEXT]);
  expect(made.qrWidth).toBe(512);
  expect(made.found).toEqual([`CODE_128 ${BAR_TEXT}`, `QR_CODE ${QR_TEXT}`, `QR_CODE ${QR_TEXT}`]);
  expect(made.refused).toBe("Canvas pixels are unavailable for code scanning.");
  expect(pageProblems).toEqual([]);
});
