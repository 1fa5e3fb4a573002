// The framing of the host's byte channel. A call's bytes (a Blob, an
// ArrayBuffer or a typed array anywhere in its arguments) travel beside its
// JSON text, each standing in the arguments as a numbered marker
// {"__quillspanBytes": n}, and the text lists the parts' lengths. The answer
// comes back as one buffer: its JSON text {"ok", "value", "parts"}, a line
// feed, then its bytes, marked in "value" the same way.
/* exported createByteFraming */
function createByteFraming() {
  "use strict";
  const BYTES_MARKER = "__quillspanBytes";
  // Calls and answers nest a few levels (the signing options); bytes deeper
  // than this are not looked for.
  const MAX_DEPTH = 16;
  const LINE_FEED = 10;
  const isBytes = (value) => value instanceof Blob || value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  const sizeOf = (bytes) => (bytes instanceof Blob ? bytes.size : bytes.byteLength);

  function holdsBytes(value, depth = 0) {
    if (isBytes(value)) return true;
    if (value === null || typeof value !== "object" || depth > MAX_DEPTH) return false;
    return Object.values(value).some((item) => holdsBytes(item, depth + 1));
  }

  // `value` with its bytes replaced by markers, the bytes added to `parts`.
  function withMarkers(value, parts, depth = 0) {
    if (isBytes(value)) {
      parts.push(value);
      return { [BYTES_MARKER]: parts.length - 1 };
    }
    if (value === null || typeof value !== "object" || depth > MAX_DEPTH || typeof value.toJSON === "function")
      return value;
    if (Array.isArray(value)) return value.map((item) => withMarkers(item, parts, depth + 1));
    return Object.fromEntries(Object.entries(value).map(([k, item]) => [k, withMarkers(item, parts, depth + 1)]));
  }

  // `value` with its markers replaced by the answer's parts; a marker that
  // names no part stays as it is.
  function withParts(value, parts, depth = 0) {
    if (value === null || typeof value !== "object" || depth > MAX_DEPTH) return value;
    const keys = Object.keys(value);
    if (keys.length === 1 && keys[0] === BYTES_MARKER && parts[value[BYTES_MARKER]]) return parts[value[BYTES_MARKER]];
    for (const key of keys) value[key] = withParts(value[key], parts, depth + 1);
    return value;
  }

  // The call {key, cmd, args, parts} as JSON text, and its body: one buffer
  // (a single part as it is, several or a Blob joined), undefined without
  // parts.
  async function frameCall(key, cmd, args) {
    const parts = [];
    const marked = withMarkers(args === undefined || args === null ? {} : args, parts);
    const text = JSON.stringify({ key, cmd, args: marked, parts: parts.map(sizeOf) });
    const body =
      parts.length === 0
        ? undefined
        : parts.length === 1 && !(parts[0] instanceof Blob)
          ? parts[0]
          : await new Blob(parts).arrayBuffer();
    return { text, body };
  }

  // The answer in `buffer` as {ok, value}: a value's markers become
  // Uint8Array views of the buffer; a refusal's value is its text. Throws a
  // text when the buffer holds no JSON line.
  function readAnswer(buffer) {
    const received = new Uint8Array(buffer);
    const end = received.indexOf(LINE_FEED);
    if (end < 0) throw "The host's answer could not be read";
    const answer = JSON.parse(new TextDecoder().decode(received.subarray(0, end)));
    if (!answer.ok) return { ok: false, value: answer.value };
    const parts = [];
    let at = end + 1;
    for (const length of answer.parts ?? []) {
      parts.push(received.subarray(at, at + length));
      at += length;
    }
    return { ok: true, value: withParts(answer.value, parts) };
  }

  return Object.freeze({ BYTES_MARKER, holdsBytes, withMarkers, withParts, frameCall, readAnswer });
}
