// The Merge PDFs step's files: which are accepted and as what, kept as the
// chosen Blob, and moved within the list.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mergeFileEntry, mergeFileKind, movedFiles } from "../../../../public/js/automation/sidebar/merge-files.js";

const kinds = [
  [{ name: "a.PDF", type: "" }, "pdf"],
  [{ name: "scan", type: "application/pdf" }, "pdf"],
  [{ name: "x.png", type: "" }, "image"],
  [{ name: "x", type: "image/jpg" }, "image"],
  [{ name: "photo.JPEG", type: "" }, "image"],
  [{ name: "notes.txt", type: "text/plain" }, null],
  [{ name: "anim.gif", type: "image/gif" }, null],
];
for (const [file, kind] of kinds) {
  test(`${file.name || file.type} is ${kind ?? "refused"}`, () => assert.equal(mergeFileKind(file), kind));
}

test("an entry keeps the file itself as its data", () => {
  const file = new File([new Uint8Array([37, 80, 68, 70])], "a.pdf", { type: "application/pdf" });
  const entry = mergeFileEntry(file, "pdf");
  assert.deepEqual({ ...entry, data: null }, { name: "a.pdf", type: "application/pdf", kind: "pdf", data: null });
  assert.equal(entry.data, file);
});

test("files move one place and never past the ends", () => {
  const files = ["a", "b", "c"];
  assert.deepEqual(movedFiles(files, 2, -1), ["a", "c", "b"]);
  assert.deepEqual(movedFiles(files, 0, 1), ["b", "a", "c"]);
  assert.equal(movedFiles(files, 0, -1), files);
  assert.equal(movedFiles(files, 2, 1), files);
  assert.equal(movedFiles(files, 7, -1), files);
});
