import assert from "node:assert/strict";
import { test } from "node:test";
import {
  BASE64_UNAVAILABLE_MESSAGE,
  createBufferFacility,
  encodeBase64Plain,
  installBrowserBufferFacility,
} from "../../../src/zez-aduz/browser/buffer";

const webview = { atob: globalThis.atob, btoa: globalThis.btoa };

test("from and alloc give byte arrays whose toString speaks base64 and UTF-8", () => {
  const facility = createBufferFacility({ ...webview });
  const text = facility.from("Grüße ✓");
  assert.deepEqual([...text], [...Buffer.from("Grüße ✓")]);
  assert.equal(text.toString(), "Grüße ✓");
  assert.equal(text.toString("utf-8"), "Grüße ✓");
  assert.equal(text.toString("base64"), Buffer.from("Grüße ✓").toString("base64"));
  assert.deepEqual([...facility.from("AAEC/w==", "base64")], [0, 1, 2, 255]);
  const source = new Uint8Array([5, 6]);
  const copy = facility.from(source);
  source[0] = 9;
  assert.deepEqual([...copy], [5, 6]);
  assert.deepEqual([...facility.from(new Uint8Array([7, 8]).buffer)], [7, 8]);
  assert.deepEqual([...facility.alloc(3)], [0, 0, 0]);
  assert.throws(() => text.toString("hex"), {
    message: "Unsupported Buffer.toString encoding in browser optimize shim: hex",
  });
});

test("without the webview's base64 helpers: decoding fails with its sentence, encoding falls back", () => {
  const facility = createBufferFacility({});
  assert.throws(() => facility.from("AAEC", "base64"), { message: BASE64_UNAVAILABLE_MESSAGE });
  for (const length of [0, 1, 2, 3, 4, 5, 255]) {
    const bytes = Uint8Array.from({ length }, (_, index) => (index * 37 + 11) & 0xff);
    assert.equal(encodeBase64Plain(bytes), Buffer.from(bytes).toString("base64"), `length ${length}`);
    assert.equal(facility.from(bytes).toString("base64"), Buffer.from(bytes).toString("base64"));
  }
});

test("installing finds an existing buffer and leaves it", () => {
  const scope: { Buffer?: unknown } = {};
  const first = installBrowserBufferFacility(scope);
  assert.equal(installBrowserBufferFacility(scope), first);
  const node = { Buffer };
  assert.equal(installBrowserBufferFacility(node), Buffer);
});
