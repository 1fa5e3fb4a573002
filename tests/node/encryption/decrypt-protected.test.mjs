// The decryption engine on files protected by qpdf: every revision, key
// length and cipher, with and without metadata encryption and object
// streams, opened with the user and with the owner password. The result is
// judged by qpdf and poppler, never by the engine itself.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openEncryptedPdf, PdfDecryptionError, isEncryptedPdf } from "../../../packages/core/src/encryption/index.ts";
import {
  CREATOR,
  OWNER_PASSWORD,
  PAGE_TEXTS,
  PRODUCER,
  PROTECTIONS,
  TITLE,
  USER_PASSWORD,
  XMP_MARK,
  protectWithQpdf,
  writePlainDocument,
} from "../../fixtures/encryption/make-encrypted-fixtures.mjs";

const folder = mkdtempSync(join(tmpdir(), "quillspan-decrypt-"));
process.on("exit", () => rmSync(folder, { recursive: true, force: true }));
const plainPath = await writePlainDocument(folder);

const run = (command, args) => execFileSync(command, args, { encoding: "utf8" });
const text = (path) => run("pdftotext", ["-enc", "UTF-8", path, "-"]);

// What qpdf and poppler read from an unencrypted file: its check, its text,
// its title, producer and creator, and its XMP packet.
function reading(path) {
  const check = run("qpdf", ["--check", path]);
  const info = run("pdfinfo", ["-enc", "UTF-8", path]);
  const field = (name) => new RegExp(`^${name}:\\s*(.*)$`, "m").exec(info)?.[1];
  return {
    checkClean: /No syntax or stream encoding errors/.test(check),
    encrypted: field("Encrypted"),
    title: field("Title"),
    producer: field("Producer"),
    creator: field("Creator"),
    text: text(path).replace(/\s+/g, " ").trim(),
    xmp: run("pdfinfo", ["-meta", path]).includes(XMP_MARK),
  };
}

function decryptedCopy(name, bytes) {
  const path = join(folder, `${name}.decrypted.pdf`);
  writeFileSync(path, bytes);
  return path;
}

const expectedText = PAGE_TEXTS.join(" ");

for (const protection of PROTECTIONS) {
  test(`${protection.name}: the user and the owner password each give the plain document`, async () => {
    const protectedPath = protectWithQpdf(plainPath, folder, protection);
    const protectedBytes = new Uint8Array(readFileSync(protectedPath));
    assert.equal(isEncryptedPdf(protectedBytes), true);
    // qpdf's own decryption is the reference the engine's output must read like.
    const referencePath = join(folder, `${protection.name}.reference.pdf`);
    execFileSync("qpdf", [`--password=${USER_PASSWORD}`, "--decrypt", protectedPath, referencePath]);
    const reference = reading(referencePath);
    assert.equal(reference.text, expectedText);

    const engine = openEncryptedPdf(protectedBytes);
    assert.equal(engine.revision, protection.revision);
    assert.equal(await engine.unlock("not the password"), null);
    for (const [who, password] of [
      ["user", USER_PASSWORD],
      ["owner", OWNER_PASSWORD],
    ]) {
      const bytes = await engine.unlock(password);
      assert.ok(bytes, `the ${who} password opens the file`);
      const path = decryptedCopy(`${protection.name}-${who}`, bytes);
      const result = reading(path);
      assert.deepEqual(result, { ...reference, encrypted: "no" }, `${who} password`);
      assert.equal(result.title, TITLE);
      assert.equal(result.producer, PRODUCER);
      assert.equal(result.creator, CREATOR);
      assert.equal(result.xmp, true, "the XMP packet reads as stored");
      assert.equal(isEncryptedPdf(bytes), false, "/Encrypt is gone");
    }
  });
}

test("an empty user password opens without one, and the owner password opens too", async () => {
  const protection = { name: "R6 empty user", args: ["256", "--"] };
  const path = protectWithQpdf(plainPath, folder, protection, { user: "" });
  const engine = openEncryptedPdf(new Uint8Array(readFileSync(path)));
  for (const password of ["", OWNER_PASSWORD]) {
    const bytes = await engine.unlock(password);
    assert.ok(bytes);
    assert.equal(reading(decryptedCopy(`empty-${password.length}`, bytes)).text, expectedText);
  }
  assert.equal(await engine.unlock("something else"), null);
});

test("a password with characters beyond ASCII opens revision 6 as qpdf wrote it", async () => {
  const user = "pässwörd-\u00df\u20ac";
  const path = protectWithQpdf(plainPath, folder, { name: "R6 unicode", args: ["256", "--"] }, { user });
  const bytes = await openEncryptedPdf(new Uint8Array(readFileSync(path))).unlock(user);
  assert.ok(bytes);
  assert.equal(reading(decryptedCopy("unicode", bytes)).text, expectedText);
});

// The /Encrypt dictionary of a protected file, with one entry rewritten.
function withEncryptEdit(protection, edit) {
  const bytes = readFileSync(protectWithQpdf(plainPath, folder, protection)).toString("latin1");
  const edited = edit(bytes);
  assert.notEqual(edited, bytes, "the edit applies");
  return new Uint8Array(Buffer.from(edited, "latin1"));
}

test("a damaged or unknown /Encrypt dictionary is refused with the reason", () => {
  const r6 = { name: "R6 damaged", args: ["256", "--"] };
  const r4 = { name: "R4 damaged", args: ["128", "--use-aes=y", "--"] };
  const cases = [
    {
      what: "/U cut short",
      protection: r6,
      edit: (s) => s.replace(/\/U <[0-9a-f]{96}>/, "/U <00ff>"),
      message: /damaged: \/U has 2 bytes/,
    },
    {
      what: "/O missing",
      protection: r4,
      edit: (s) => s.replace(/\/O </, "/Xo <"),
      message: /damaged: \/O is missing/,
    },
    {
      what: "/P missing",
      protection: r4,
      edit: (s) => s.replace(/\/P -?\d+/, "/Q 0"),
      message: /damaged: \/P is missing/,
    },
    {
      what: "unknown revision",
      protection: r6,
      edit: (s) => s.replace("/R 6", "/R 9"),
      message: /revision 9 .* cannot open/,
    },
    {
      what: "another handler",
      protection: r6,
      edit: (s) => s.replace("/Filter /Standard", "/Filter /Acme.Lock"),
      message: /security handler Acme\.Lock/,
    },
    {
      what: "undefined crypt filter",
      protection: r4,
      edit: (s) => s.replace("/StmF /StdCF", "/StmF /NoCF"),
      message: /\/StmF names the crypt filter NoCF/,
    },
  ];
  for (const { what, protection, edit, message } of cases) {
    assert.throws(
      () => openEncryptedPdf(withEncryptEdit(protection, edit)),
      (error) => {
        assert.ok(error instanceof PdfDecryptionError, what);
        assert.match(error.message, message, what);
        return true;
      },
    );
  }
});

test("a plain file is not taken for an encrypted one", () => {
  const plain = new Uint8Array(readFileSync(plainPath));
  assert.equal(isEncryptedPdf(plain), false);
  assert.equal(openEncryptedPdf(plain), null);
});

test("a linearized protected file decrypts without its stale linearization hints", async () => {
  const linearized = join(folder, "linearized.pdf");
  execFileSync("qpdf", ["--linearize", "--encrypt", USER_PASSWORD, OWNER_PASSWORD, "256", "--", plainPath, linearized]);
  const bytes = await openEncryptedPdf(new Uint8Array(readFileSync(linearized))).unlock(USER_PASSWORD);
  const path = decryptedCopy("linearized", bytes);
  assert.equal(reading(path).checkClean, true);
  const objects = JSON.parse(run("qpdf", ["--json=2", "--json-key=qpdf", path])).qpdf[1];
  assert.equal(
    Object.values(objects).some((object) => object.value && "/Linearized" in object.value),
    false,
  );
  assert.equal(reading(path).text, expectedText);
});

test("bounds: nesting depth, object count and damaged objects read again and again", async () => {
  const { readPdfFile, PdfReadError } = await import("../../../packages/core/src/encryption/pdf-file-reader.ts");
  const deep = new Uint8Array(
    Buffer.from(`%PDF-1.7\n1 0 obj\n${"[".repeat(500)}${"]".repeat(500)}\nendobj\n`, "latin1"),
  );
  assert.throws(
    () => readPdfFile(deep),
    (error) => error instanceof PdfReadError && /nests objects more than 128 deep/.test(error.message),
  );
  const many = new Uint8Array(
    Buffer.from(
      `%PDF-1.7\n${Array.from({ length: 50 }, (_, i) => `${i + 1} 0 obj\nnull\nendobj\n`).join("")}`,
      "latin1",
    ),
  );
  assert.throws(
    () => readPdfFile(many, { maxDepth: 128, maxObjects: 20, maxInflatedBytes: 1024 }),
    /more than 20 objects/,
  );
  // Every object opens a string that never closes: each read runs to the end of the file.
  const damaged = new Uint8Array(
    Buffer.from(`%PDF-1.7\n${Array.from({ length: 40000 }, (_, i) => `${i + 1} 0 obj (`).join("\n")}`, "latin1"),
  );
  assert.throws(() => readPdfFile(damaged), /too damaged/);
});

test("an object stream inflates only within the file's budget", async () => {
  const { decodeObjectStreamData, PdfReadError } =
    await import("../../../packages/core/src/encryption/pdf-file-reader.ts");
  const { deflateSync } = await import("node:zlib");
  const stream = {
    num: 7,
    gen: 0,
    order: 0,
    compressed: false,
    value: { kind: "dict", entries: new Map([["Filter", { kind: "name", name: "FlateDecode" }]]) },
  };
  const bomb = deflateSync(Buffer.alloc(64 * 1024 * 1024));
  assert.ok(bomb.length < 128 * 1024);
  assert.throws(() => decodeObjectStreamData(stream, bomb, { left: 1024 * 1024 }), PdfReadError);
  const budget = { left: 1024 * 1024 };
  assert.equal(decodeObjectStreamData(stream, deflateSync(Buffer.from("1 0 null")), budget).length, 8);
  assert.equal(budget.left, 1024 * 1024 - 8, "what was inflated is taken from the budget");
});
