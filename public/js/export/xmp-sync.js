// The document's XMP packet kept in step with its Info dictionary: a
// file that claims PDF/A (or any reader that prefers XMP) must find in
// xmp:ModifyDate, xmp:MetadataDate and pdf:Producer what /Info says. Only
// those three properties are touched; the rest of the packet stays as it
// is, byte for byte.

const XMP_BASIC = Object.freeze({ namespace: "http://ns.adobe.com/xap/1.0/", prefix: "xmp" });
const ADOBE_PDF = Object.freeze({ namespace: "http://ns.adobe.com/pdf/1.3/", prefix: "pdf" });
// A metadata packet larger than this is left alone (it is not XMP that a
// reader would rewrite either, and decoding it would cost memory).
const MAX_PACKET_BYTES = 4 * 1024 * 1024;
const DESCRIPTION_END = "</rdf:Description>";

const escapeXml = (text) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** The XMP form of `date`: ISO 8601 in UTC, whole seconds ("2026-12-18T06:47:09Z"). */
export function xmpDate(date) {
  return date.toISOString().replace(/\.\d{3}Z$/, "Z");
}

// The prefix the packet binds to `namespace` and where it does, or null.
function bindingOf(text, namespace) {
  const match = new RegExp(`xmlns:([A-Za-z_][\\w.-]*)\\s*=\\s*["']${escapeRegExp(namespace)}["']`).exec(text);
  return match ? { prefix: match[1], at: match.index } : null;
}

/**
 * `text` (an XMP packet) with the property `local` of `namespace` set to
 * `value`: an element's content or an attribute's value is replaced where
 * the property is written; a missing one is added as an element at the
 * end of the rdf:Description that declares the namespace, else (declaring
 * it, under `prefix`) of the first rdf:Description that has an end tag.
 * Answers the text unchanged when there is no place for it.
 */
export function setXmpProperty(text, { namespace, prefix: added }, local, value) {
  const escaped = escapeXml(value);
  const binding = bindingOf(text, namespace);
  if (binding) {
    const name = escapeRegExp(`${binding.prefix}:${local}`);
    const element = new RegExp(`(<${name}(?:\\s[^>]*)?>)[^<]*(</${name}>)`);
    if (element.test(text)) return text.replace(element, (_, open, close) => `${open}${escaped}${close}`);
    const attribute = new RegExp(`(\\s${name}\\s*=\\s*)(["'])[^"']*\\2`);
    if (attribute.test(text)) return text.replace(attribute, (_, lead, quote) => `${lead}${quote}${escaped}${quote}`);
    // rdf:Description elements are not nested: unless the one that binds
    // the prefix closes its own start tag, the next end tag is its own.
    const startTagEnd = text.indexOf(">", binding.at);
    const end = text.indexOf(DESCRIPTION_END, binding.at);
    if (startTagEnd > 0 && text[startTagEnd - 1] !== "/" && end > startTagEnd) {
      const property = `<${binding.prefix}:${local}>${escaped}</${binding.prefix}:${local}>`;
      return `${text.slice(0, end)}${property}${text.slice(end)}`;
    }
  }
  const end = text.indexOf(DESCRIPTION_END);
  if (end < 0) return text;
  const property = `<${added}:${local} xmlns:${added}="${namespace}">${escaped}</${added}:${local}>`;
  return `${text.slice(0, end)}${property}${text.slice(end)}`;
}

function packetText(stream, PDFLib) {
  const { PDFRawStream, decodePDFRawStream } = PDFLib;
  const bytes = stream instanceof PDFRawStream ? decodePDFRawStream(stream).decode() : stream.getContents?.();
  if (!(bytes instanceof Uint8Array) || bytes.length > MAX_PACKET_BYTES) return null;
  return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
}

/**
 * Sets the XMP packet of `pdfDoc` (its catalog's /Metadata) in step with
 * its Info dictionary: xmp:ModifyDate and xmp:MetadataDate to the Info
 * modification date, pdf:Producer to the Info producer, each when Info has
 * it. The packet is written back uncompressed under the same object. A
 * document without a packet is left as it is; a packet that cannot be
 * decoded (an unknown filter, not UTF-8, too large) is left as it is and
 * the reason logged. Answers whether the packet was rewritten.
 */
export function syncXmpWithInfo(pdfDoc, PDFLib) {
  const { PDFName, PDFRef, PDFStream } = PDFLib;
  const ref = pdfDoc.catalog.get(PDFName.of("Metadata"));
  if (!(ref instanceof PDFRef)) return false;
  const stream = pdfDoc.context.lookup(ref);
  if (!(stream instanceof PDFStream)) return false;
  let text;
  try {
    text = packetText(stream, PDFLib);
  } catch (error) {
    console.warn("The XMP metadata could not be read; it is kept as it is:", error?.message ?? error);
    return false;
  }
  if (text === null) return false;
  const modified = pdfDoc.getModificationDate();
  const producer = pdfDoc.getProducer();
  let updated = text;
  if (modified) {
    updated = setXmpProperty(updated, XMP_BASIC, "ModifyDate", xmpDate(modified));
    updated = setXmpProperty(updated, XMP_BASIC, "MetadataDate", xmpDate(modified));
  }
  if (producer) updated = setXmpProperty(updated, ADOBE_PDF, "Producer", producer);
  if (updated === text) return false;
  const packet = pdfDoc.context.stream(new TextEncoder().encode(updated), { Type: "Metadata", Subtype: "XML" });
  pdfDoc.context.assign(ref, packet);
  return true;
}
