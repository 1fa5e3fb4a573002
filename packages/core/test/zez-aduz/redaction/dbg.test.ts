import { readFileSync } from "node:fs";
import { redactPdfRectanglesStructurallyWithPdfJs } from "../../../src/zez-aduz/redaction/driver";
import { openInNode } from "../text/text-fixtures";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
const input = new Uint8Array(readFileSync("/tmp/tt.pdf"));
const r = await redactPdfRectanglesStructurallyWithPdfJs(input, [{ page: 1, boxes: [{ x: 45, y: 92, width: 70, height: 28 }] }], openInNode);
writeFileSync("/tmp/tt-out.pdf", r.bytes);
