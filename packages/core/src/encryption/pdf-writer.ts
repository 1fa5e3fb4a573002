// Writes a list of objects as a new PDF file: every object at the top level
// (no object streams), one classic cross-reference table, and a trailer
// with /Root, /Info and /ID. Strings are written in hex, which needs no
// escaping; names escape every byte outside the regular printable range.

import type { PdfValue } from "./pdf-syntax";

export interface WrittenObject {
  num: number;
  gen: number;
  value: PdfValue;
  stream?: Uint8Array;
}

const HEX = "0123456789abcdef";
const NAME_DELIMITERS = new Set("()<>[]{}/%#".split("").map((char) => char.charCodeAt(0)));

class ByteSink {
  private chunks: Uint8Array[] = [];
  private text = "";
  length = 0;

  write(text: string): void {
    this.text += text;
    this.length += text.length;
    if (this.text.length > 65536) this.flushText();
  }

  writeBytes(bytes: Uint8Array): void {
    this.flushText();
    this.chunks.push(bytes);
    this.length += bytes.length;
  }

  private flushText(): void {
    if (this.text === "") return;
    const bytes = new Uint8Array(this.text.length);
    for (let index = 0; index < this.text.length; index++) bytes[index] = this.text.charCodeAt(index);
    this.chunks.push(bytes);
    this.text = "";
  }

  toBytes(): Uint8Array {
    this.flushText();
    const out = new Uint8Array(this.length);
    let offset = 0;
    for (const chunk of this.chunks) {
      out.set(chunk, offset);
      offset += chunk.length;
    }
    return out;
  }
}

function nameText(name: string): string {
  let text = "/";
  for (let index = 0; index < name.length; index++) {
    const code = name.charCodeAt(index) & 0xff;
    text +=
      code < 0x21 || code > 0x7e || NAME_DELIMITERS.has(code) ? `#${HEX[code >> 4]}${HEX[code & 15]}` : name[index];
  }
  return text;
}

function hexText(bytes: Uint8Array): string {
  let text = "<";
  for (const byte of bytes) text += HEX[byte >> 4] + HEX[byte & 15];
  return `${text}>`;
}

/** The PDF syntax of `value`. */
export function valueText(value: PdfValue): string {
  switch (value.kind) {
    case "number":
    case "keyword":
      return value.text;
    case "string":
      return hexText(value.bytes);
    case "name":
      return nameText(value.name);
    case "ref":
      return `${value.num} ${value.gen} R`;
    case "array":
      return `[${value.items.map(valueText).join(" ")}]`;
    case "dict": {
      let text = "<<";
      for (const [key, item] of value.entries) text += `${nameText(key)} ${valueText(item)}\n`;
      return `${text}>>`;
    }
  }
}

/**
 * The file made of `objects` (any order) with the header version `version`
 * and the trailer entries `trailer` (/Size is added).
 */
export function writePdfFile(version: string, objects: WrittenObject[], trailer: Map<string, PdfValue>): Uint8Array {
  const sink = new ByteSink();
  sink.write(`%PDF-${version}\n%\u00e2\u00e3\u00cf\u00d3\n`);
  const sorted = [...objects].sort((a, b) => a.num - b.num);
  const offsets = new Map<number, { offset: number; gen: number }>();
  for (const object of sorted) {
    offsets.set(object.num, { offset: sink.length, gen: object.gen });
    sink.write(`${object.num} ${object.gen} obj\n`);
    if (object.stream && object.value.kind === "dict") {
      const entries = new Map(object.value.entries);
      entries.set("Length", { kind: "number", text: String(object.stream.length) });
      sink.write(`${valueText({ kind: "dict", entries })}\nstream\n`);
      sink.writeBytes(object.stream);
      sink.write("\nendstream\nendobj\n");
    } else {
      sink.write(`${valueText(object.value)}\nendobj\n`);
    }
  }
  const size = (sorted.length > 0 ? sorted[sorted.length - 1].num : 0) + 1;
  const xref = sink.length;
  sink.write(`xref\n0 ${size}\n`);
  let nextFree = 0;
  const lines: string[] = [];
  // Free entries chain from 0 through every unused number.
  for (let num = size - 1; num >= 0; num--) {
    const entry = offsets.get(num);
    if (entry && num > 0)
      lines.push(`${String(entry.offset).padStart(10, "0")} ${String(entry.gen).padStart(5, "0")} n\r\n`);
    else {
      lines.push(`${String(nextFree).padStart(10, "0")} ${num === 0 ? "65535" : "00000"} f\r\n`);
      nextFree = num;
    }
  }
  for (let index = lines.length - 1; index >= 0; index--) sink.write(lines[index]);
  const entries = new Map(trailer);
  entries.set("Size", { kind: "number", text: String(size) });
  sink.write(`trailer\n${valueText({ kind: "dict", entries })}\nstartxref\n${xref}\n%%EOF\n`);
  return sink.toBytes();
}
