import assert from "node:assert/strict";
import { deflateSync } from "node:zlib";
import { describe, test } from "node:test";
import { DecodedStreamCache } from "../../../src/zez-aduz/streams/decoded-stream-cache";
import { PDFRawStream } from "../../../src/zez-aduz/streams/pdf-library";
import { storedStream } from "../support";

const TEXT = new TextEncoder().encode("BT /F1 12 Tf 72 700 Td (cached) Tj ET\n".repeat(40));

describe("DecodedStreamCache", () => {
  test("decodes a stream once and answers its bytes again; a stream put in its place is decoded anew", async () => {
    const { pdfDoc, stream } = await storedStream(new Uint8Array(deflateSync(TEXT)), { Filter: "FlateDecode" });
    const cache = new DecodedStreamCache();
    const first = cache.decode(stream);
    assert.deepEqual(first, TEXT);
    assert.equal(cache.decode(stream), first);
    const replacement = PDFRawStream.of(
      stream.dict.clone(pdfDoc.context),
      new Uint8Array(deflateSync(TEXT.subarray(0, 38))),
    );
    assert.deepEqual(cache.decode(replacement), TEXT.subarray(0, 38));
  });

  test("tokenizes a stream once, from its decoded bytes, and forgets both once released", async () => {
    const { stream } = await storedStream(new Uint8Array(deflateSync(TEXT)), { Filter: "FlateDecode" });
    const cache = new DecodedStreamCache();
    assert.equal(cache.keptTokens(stream), undefined);
    const tokens = cache.tokens(stream);
    assert.equal(tokens.count, 40 * 10);
    assert.equal(tokens.rawOf(9), "ET");
    assert.equal(cache.tokens(stream), tokens);
    assert.equal(cache.keptTokens(stream), tokens);
    const bytes = cache.decode(stream);
    cache.release(stream);
    assert.equal(cache.keptTokens(stream), undefined);
    assert.notEqual(cache.decode(stream), bytes);
    const noTokens = new DecodedStreamCache(undefined, 10);
    noTokens.tokens(stream);
    assert.equal(noTokens.keptTokens(stream), undefined);
  });

  test("keeps nothing past its byte budget, and nothing of a stream that fails to decode", async () => {
    const { stream } = await storedStream(new Uint8Array(deflateSync(TEXT)), { Filter: "FlateDecode" });
    const small = new DecodedStreamCache(TEXT.length - 1);
    const once = small.decode(stream);
    assert.deepEqual(once, TEXT);
    assert.notEqual(small.decode(stream), once);
    const { stream: broken } = await storedStream(new Uint8Array([0x78, 0x9c, 0xff, 0xff]), { Filter: "FlateDecode" });
    const cache = new DecodedStreamCache();
    assert.throws(() => cache.decode(broken), /flate/i);
    assert.throws(() => cache.decode(broken), /flate/i);
  });
});
