// The byte channel's framing: a call's bytes leave as parts beside its JSON
// text and come back from an answer buffer as views, at any depth the
// framing looks; what is no answer is refused with a text.
import { test } from "node:test";
import assert from "node:assert/strict";
import { loadPiece } from "./pieces.mjs";

const { createByteFraming } = loadPiece("core/byte_framing", ["createByteFraming"]);
const framing = createByteFraming();
const bytes = (text) => new TextEncoder().encode(text);
const text = (view) => new TextDecoder().decode(view);

// The host's side of a call: the call object and its parts cut from the body.
async function asHostReads({ text: callText, body }) {
  const call = JSON.parse(callText);
  const whole = body === undefined ? new Uint8Array(0) : new Uint8Array(await new Blob([body]).arrayBuffer());
  let at = 0;
  const parts = call.parts.map((length) => whole.subarray((at += length) - length, at));
  assert.equal(at, whole.length, "the lengths add up to the body");
  return { call, parts };
}

// An answer buffer as the host writes it: one JSON line, then the parts.
function answerBuffer(envelope, parts = []) {
  return new Blob([JSON.stringify(envelope), "\n", ...parts]).arrayBuffer();
}

test("a call's bytes become numbered parts in its body, every kind of bytes alike", async () => {
  const args = {
    options: { pdf_data: bytes("%PDF-"), certificate_data: new Blob(["CERT"]), password: "pw" },
    list: [bytes("a").buffer, { deep: new Uint16Array([0x4241]) }],
    none: null,
  };
  assert.equal(framing.holdsBytes(args), true);
  const framed = await framing.frameCall("k", "sign_pdf", args);
  const { call, parts } = await asHostReads(framed);
  assert.deepEqual(Object.keys(call), ["key", "cmd", "args", "parts"]);
  assert.equal(call.key, "k");
  assert.equal(call.cmd, "sign_pdf");
  const marker = (n) => ({ __quillspanBytes: n });
  assert.deepEqual(call.args, {
    options: { pdf_data: marker(0), certificate_data: marker(1), password: "pw" },
    list: [marker(2), { deep: marker(3) }],
    none: null,
  });
  assert.deepEqual(call.parts, [5, 4, 1, 2]);
  assert.deepEqual(parts.map(text), ["%PDF-", "CERT", "a", "AB"]);
});

test("one part goes as it is, none as no body, a Blob or several joined", async () => {
  const single = bytes("only");
  assert.equal((await framing.frameCall("k", "c", { data: single })).body, single, "no copy of a single part");
  assert.equal((await framing.frameCall("k", "c", {})).body, undefined);
  const blob = await framing.frameCall("k", "c", { data: new Blob(["b"]) });
  assert.ok(blob.body instanceof ArrayBuffer);
  const nothing = await framing.frameCall("k", "c", undefined);
  assert.deepEqual(JSON.parse(nothing.text).args, {});
  assert.deepEqual(JSON.parse(nothing.text).parts, []);
});

test("bytes past the framing's depth, and values with their own JSON form, are not looked into", async () => {
  let deep = { data: bytes("x") };
  for (let i = 0; i < 17; i += 1) deep = { deep };
  assert.equal(framing.holdsBytes(deep), false);
  assert.equal(framing.holdsBytes({ a: [1, "two", null] }), false);
  const channel = { toJSON: () => ({ __quillspanChannel: 3 }), bytes: bytes("hidden") };
  const { call } = await asHostReads(await framing.frameCall("k", "c", { handler: channel }));
  assert.deepEqual(call.args, { handler: { __quillspanChannel: 3 } });
  assert.deepEqual(call.parts, []);
});

test("an answer's parts come back as views of its buffer, in place of their markers", async () => {
  const buffer = await answerBuffer(
    {
      ok: true,
      value: [
        { name: "a.pdf", data: { __quillspanBytes: 0 } },
        { data: { __quillspanBytes: 1 }, note: "a\nb" },
      ],
      parts: [4, 3],
    },
    ["%PDF", "PNG"],
  );
  const answer = framing.readAnswer(buffer);
  assert.equal(answer.ok, true);
  const [first, second] = answer.value;
  assert.equal(first.name, "a.pdf");
  assert.ok(first.data instanceof Uint8Array);
  assert.equal(first.data.buffer, buffer, "a view, not a copy");
  assert.deepEqual([text(first.data), text(second.data), second.note], ["%PDF", "PNG", "a\nb"]);
});

test("round trip: what a call sends is what an answer that echoes it gives back", async () => {
  const original = { data: bytes("\u0000\u00ff bytes"), more: [new Uint8Array([1, 2, 3])] };
  const { call, parts } = await asHostReads(await framing.frameCall("k", "echo", original));
  const answer = framing.readAnswer(await answerBuffer({ ok: true, value: call.args, parts: call.parts }, parts));
  assert.deepEqual(
    { data: [...answer.value.data], more: answer.value.more.map((part) => [...part]) },
    { data: [...original.data], more: [[1, 2, 3]] },
  );
});

test("refusals and buffers that hold no answer", async () => {
  assert.deepEqual(framing.readAnswer(await answerBuffer({ ok: false, value: "Command x not found", parts: [] })), {
    ok: false,
    value: "Command x not found",
  });
  assert.throws(
    () => framing.readAnswer(new TextEncoder().encode('{"ok":true}').buffer),
    (error) => error === "The host's answer could not be read",
  );
  assert.throws(() => framing.readAnswer(new TextEncoder().encode("not json\n").buffer), SyntaxError);
  // A marker that names no part stays a plain object.
  const stray = framing.readAnswer(
    await answerBuffer({ ok: true, value: { data: { __quillspanBytes: 5 } }, parts: [] }),
  );
  assert.deepEqual(stray.value, { data: { __quillspanBytes: 5 } });
});
