// jpeg-js's encoder as patched in patches/ (one encoder used again, tables
// that do not depend on quality built once, quantization tables kept by
// quality, output written into a growing byte buffer, three-byte pixels
// read as they are) against the published encoder: the patch must not
// change one output byte. The published encoder
// is rebuilt by reversing the patch on the installed file, and proven
// published by its digest; the output digests below were taken from the
// published encoder before the patch existed, so the comparison does not rest
// on the patch.

import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { after, test } from "node:test";
import { createBufferFacility } from "../../../src/zez-aduz/browser/buffer";
import { installedJpegJsFile, isPublished, rebuildPublishedJpegJs, sha256 } from "../jpeg-js-published";
import { type EncoderCase, encoderCases, photoLike } from "./jpeg-encoder-cases";

type Encode = (image: EncoderCase["image"], quality?: number) => { data: Buffer; width: number; height: number };

const require = createRequire(import.meta.url);
const INSTALLED_ENCODER = installedJpegJsFile("encoder");

/** Name, length and sha256 of the published encoder's output for every case. */
const PUBLISHED_OUTPUT: [string, number, string][] = [
  ["1x1 q1", 612, "d29fa5b82c2c86888d8b55286080f25981d3cfc5fddf252d34048f95e36b3927"],
  ["1x1 q50", 613, "7461fdb8ab359b4f9c2009b9c6ace45ca6f6452142df499cac4ddab12bf55ce1"],
  ["1x1 q62", 613, "8379452246f5a2bfb97328130aeb965f4febeb23e82a07131605354c8717c81c"],
  ["1x1 q78", 614, "91661a37ef2f953b422d2b137047bc86302c82151ec448823e6a07526ca50fe8"],
  ["1x1 q90", 616, "aa5cadae574a5f9053834a47252e807870ffaa13f5c862d514d7c8df4c2aa9d2"],
  ["1x1 q100", 616, "63a0c783523ab657ffc4f4238fa7d55a0388d0de20470aa36b99ae1c44eae1be"],
  ["7x9 q1", 624, "c293bd1b9e9cf07784949ec2571072e6e88ccaf364f698706518239497472747"],
  ["7x9 q50", 671, "0691c4734bab789e5bc7d27c20d2ff4d017aa22711b90bb382caa24adc0dbb5e"],
  ["7x9 q62", 681, "87ceb561e0ea06e726ab526b9b710a436de115d494102018d6c49dfe36905283"],
  ["7x9 q78", 712, "7bfaf13b995e895af1987cae36e07107c434fe34b9bb8ec3b5dbc6b1cb1219da"],
  ["7x9 q90", 747, "494c352eeaa97220fbe6edf2997c01dd320237d811e36de1016c18f04a7cdbf3"],
  ["7x9 q100", 898, "6810c69e80a5c805318807bb977d1a4c9c937d189caf4caab70d3a1c3d688df3"],
  ["16x16 q1", 631, "6894badace78912a4d625f62e46884a551af88279183b1570a4c7fcaae6fda89"],
  ["16x16 q50", 712, "1a8b88d258a5b020249935eab01d126d04ac6d174ae8f1844d1a368c6f5070a8"],
  ["16x16 q62", 729, "10c22b67aa55bcc34ea16790965cc8e4a1470d9074855f06b4e4208131b9313d"],
  ["16x16 q78", 804, "4dca1897fecacfeb6881f09bfb249801501c3ff6e4e1e1fc2f5f0750cb44516a"],
  ["16x16 q90", 927, "090377950a326e9cfa21527f2e2931c3ec15bdceb122c8eb4c4765e0410d2f61"],
  ["16x16 q100", 1408, "76780ae5f0eb56b9e46366b3a2b4c36498572f1c04f09bff00d866d3b741a199"],
  ["40x24 extremes q1", 763, "cabab79220b0dde7d1586b62dfb4f550aed5d5273e736b584c9c8fd1f22973be"],
  ["40x24 extremes q50", 840, "cc4d88374dc4c5063f6f2e929a457e13d96474eecac65e9268e574a890ca229e"],
  ["40x24 extremes q62", 893, "14918b5c33c3d651633307b453c140fdbda6bef15c41711f4d06d39e3d029929"],
  ["40x24 extremes q78", 956, "c54476b9933e5c5d64f05a596d615aab073a415ed98f5e3acbd4e2c3e56ce6e7"],
  ["40x24 extremes q90", 1087, "45c9a90fd283b340e5fa7e034d0485a5c9736e90c6e85ce127fab54692ebfbc8"],
  ["40x24 extremes q100", 1392, "7501e05d8333266da356c717c39ab64a848fe5ba35fe825868311c5b0d4e4bc6"],
  ["1800x1200 photo q1", 60421, "3d56fa14f5b0c5a6e71b8443ef65779ef049e951269bc9eb2e65a8fb49009de0"],
  ["1800x1200 photo q50", 122620, "4cf06f24a971e0898275ca0a4c740c6b93a0636c15b25ebc4bd790551fccc782"],
  ["1800x1200 photo q62", 174349, "dd3a78dd4297878fdbf6f68b89698fd9271c245f75f719ef9f707e054302b02c"],
  ["1800x1200 photo q78", 330788, "af89533665ff7070deb193f346a637e9196e869b35f1bdb81556212d634dcbdf"],
  ["1800x1200 photo q90", 864561, "7abb2b89400542022b2ccc95bf8ac55d4a605f2a6f0111b191ad794e400a7102"],
  ["1800x1200 photo q100", 4277092, "5e5c18fd46b098dd51fc68d56afb01fb48ab9d0406222db7b7823af190b5d200"],
  ["23x17 default quality", 815, "cbf3d61ebe758c1ef03c6d479864b79081d269cf36e9e3e8746e940f0e29228a"],
  ["23x17 q0 (default)", 815, "cbf3d61ebe758c1ef03c6d479864b79081d269cf36e9e3e8746e940f0e29228a"],
  ["23x17 q-3 (lowest)", 641, "cf134d667da8e4fb20d182e6d758b85246ec8f9a838aeede964e904b9d6b3164"],
  ["23x17 q150 (highest)", 1986, "b5996d06eead34441d5d9cc25b24e3f06de96f40c15cb0c4f0a55173ea1e3d37"],
  ["23x17 q37.5", 773, "40758aada063082081c3ec898f9d4a88b7a8d1d2beb9c6eabf14c6d74d62d809"],
  ["23x17 q77.5", 993, "bd384acbd612646159c809959b5fa23d5b4e4b5cb5d18b3b107fd0f1e4980775"],
  ["23x17 plain array", 999, "70e73af2c0b3c7c420333ca3facf46060ede3b12172ecb907ddd2d5a74ede116"],
  ["23x17 Buffer", 1217, "5a07da6596805050d0ced0932036b1e43eb08151c936fd582724aec82936c73a"],
  ["23x17 comments and Exif", 905, "be97172f5d477f9a05520893047a0427c26838f3588d66bddf021240fd89de97"],
  ["23x17 Exif with its header", 835, "e5309cc55cc7a2dabeecf16e8d20f6c1f63f4d18362d1c454ea9bb45e44b2028"],
  ["9x9 data too short", 753, "32710ad94caa52e09601cbceab37c8466c085287b3647fa56c294a896c601ae0"],
  ["8x8 values past a byte", 721, "85baa372a79d269e13de70cd90ff6fb4590deb39deb71b669f7aa5c066c58b62"],
  ["0x0", 611, "f1d19137607ee75e86eb42584faffb88b19743ebec391a969f795b3de27611c1"],
];

const published = rebuildPublishedJpegJs();
after(published.dispose);

/** The encoder's output, or the message it fails with, so that failures are compared too. */
function run(encode: Encode, { image, quality }: EncoderCase): Buffer | Uint8Array | string {
  try {
    return encode(image, quality).data;
  } catch (error) {
    return `throws ${(error as Error).message}`;
  }
}

const installed = require(INSTALLED_ENCODER) as Encode;
const cases = encoderCases();
let publishedEncode: Encode | undefined;
const publishedEncoder = () => (publishedEncode ??= require(published.path("encoder")) as Encode);

test("the installed encoder is the published one with the patch applied", () => {
  assert.ok(isPublished(published.path("encoder"), "encoder"), "reversing the patch gives the published file");
  assert.ok(!isPublished(INSTALLED_ENCODER, "encoder"), "the patch is applied");
  assert.deepEqual(
    cases.map((entry) => entry.name),
    PUBLISHED_OUTPUT.map(([name]) => name),
    "one recorded output per case",
  );
});

test("the patched encoder writes the published encoder's bytes for every image and quality", () => {
  const theirsEncode = publishedEncoder();
  assert.notEqual(theirsEncode, installed);
  const recorded = new Map(PUBLISHED_OUTPUT.map(([name, length, digest]) => [name, { length, digest }]));
  for (const entry of cases) {
    const ours = run(installed, entry);
    const theirs = run(theirsEncode, entry);
    assert.ok(Buffer.isBuffer(ours), `${entry.name}: ${String(ours)}`);
    assert.ok(Buffer.isBuffer(theirs), `${entry.name}: ${String(theirs)}`);
    assert.ok(ours.equals(theirs), `${entry.name}: ${ours.length} bytes against ${theirs.length}`);
    assert.deepEqual({ length: ours.length, digest: sha256(ours) }, recorded.get(entry.name), entry.name);
  }
});

test("shared tables carry nothing from one encode to the next: the cases backwards give the same bytes", () => {
  const recorded = new Map(PUBLISHED_OUTPUT.map(([name, , digest]) => [name, digest]));
  for (const entry of [...cases].reverse()) {
    const ours = run(installed, entry);
    assert.ok(Buffer.isBuffer(ours), `${entry.name}: ${String(ours)}`);
    assert.equal(sha256(ours), recorded.get(entry.name), entry.name);
  }
});

test("an encode started inside another (from the image's getter) and one after a failed encode give the published bytes", () => {
  const outer = photoLike(40, 30, 13, 60);
  const inner = photoLike(33, 21, 17, 60);
  const sequence = (encode: Encode) => {
    let nested: Buffer | undefined;
    // jpeg-js reads the comments after writing its first segments: the nested encode runs in the middle of the outer one.
    const image = {
      width: 40,
      height: 30,
      data: outer,
      get comments() {
        nested = encode({ width: 33, height: 21, data: inner }, 90).data;
        return ["outer"];
      },
    };
    const first = encode(image, 62).data;
    const failure = run(encode, {
      name: "no data",
      image: { width: 16, height: 16, data: null as never },
      quality: 78,
    });
    const after = encode({ width: 33, height: 21, data: inner }, 78).data;
    return { first: sha256(first), nested: nested && sha256(nested), failure, after: sha256(after) };
  };
  const theirs = sequence(publishedEncoder());
  assert.match(String(theirs.failure), /^throws /);
  assert.deepEqual(sequence(installed), theirs);
});

/** The case's pixels without their alpha bytes, in the same kind of container. */
function withoutAlpha(data: EncoderCase["image"]["data"]): EncoderCase["image"]["data"] {
  const rgb = Array.from(
    { length: (data.length / 4) * 3 },
    (_, index) => data[Math.floor(index / 3) * 4 + (index % 3)],
  );
  if (Array.isArray(data)) return rgb;
  return Buffer.isBuffer(data) ? Buffer.from(rgb) : Uint8Array.from(rgb);
}

test("three-byte pixels (bytesPerPixel 3) give the bytes the published encoder writes for the same pixels with alpha", () => {
  const recorded = new Map(PUBLISHED_OUTPUT.map(([name, length, digest]) => [name, { length, digest }]));
  const whole = cases.filter((entry) => entry.image.data.length === entry.image.width * entry.image.height * 4);
  assert.ok(whole.length >= cases.length - 1, "every case but the one with too little data");
  for (const entry of whole) {
    const image = { ...entry.image, data: withoutAlpha(entry.image.data), bytesPerPixel: 3 };
    const ours = run(installed, { ...entry, image });
    assert.ok(Buffer.isBuffer(ours), `${entry.name}: ${String(ours)}`);
    assert.deepEqual({ length: ours.length, digest: sha256(ours) }, recorded.get(entry.name), entry.name);
  }
});

test("writing into the caller's memory (allocate) gives the published bytes, in the last buffer it gave", () => {
  const recorded = new Map(PUBLISHED_OUTPUT.map(([name, length, digest]) => [name, { length, digest }]));
  // One memory handed out again and again, as a pool does, left full of the last output and a fill.
  let memory = new ArrayBuffer(0);
  const allocate = (length: number) => {
    if (length > memory.byteLength) memory = new ArrayBuffer(length);
    const given = new Uint8Array(memory, 0, length);
    given.subarray(Math.floor(length / 2)).fill(0x5a);
    return given;
  };
  for (const entry of [...cases, ...cases.filter((item) => item.image.width * item.image.height > 10_000).reverse()]) {
    const ours = run(installed, { ...entry, image: { ...entry.image, allocate } as EncoderCase["image"] });
    assert.ok(ours instanceof Uint8Array, `${entry.name}: ${String(ours)}`);
    assert.deepEqual({ length: ours.length, digest: sha256(ours) }, recorded.get(entry.name), entry.name);
    // A plain view (no Buffer, which a browser lacks), of the caller's memory, not a copy.
    assert.ok(!Buffer.isBuffer(ours), `${entry.name}: not a Buffer`);
    assert.equal(ours.buffer, memory, `${entry.name}: the caller's memory, not a copy`);
  }
  assert.throws(
    () =>
      installed(
        {
          width: 8,
          height: 8,
          data: new Uint8Array(256),
          allocate: (length: number) => new Uint8Array(length - 1),
        } as never,
        50,
      ),
    /allocate gave no Uint8Array of 65536 bytes/,
  );
  // The webview's Buffer stand-in copies a whole ArrayBuffer: the output must not pass through Buffer at all.
  const [photo] = cases.filter((entry) => entry.name === "1800x1200 photo q78");
  const nodeBuffer = globalThis.Buffer;
  let inWebview: Buffer | Uint8Array | string;
  try {
    (globalThis as { Buffer: unknown }).Buffer = createBufferFacility(globalThis);
    inWebview = run(installed, { ...photo, image: { ...photo.image, allocate } as EncoderCase["image"] });
  } finally {
    globalThis.Buffer = nodeBuffer;
  }
  assert.equal(sha256(inWebview as Uint8Array), recorded.get(photo.name)?.digest);
});
