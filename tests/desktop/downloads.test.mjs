// Downloads the page starts are stored in the download folder without a
// question, and the program says where: a notification with the file's
// name and folder; a name that already exists gets a free one, and the
// notification names that one.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const TIMEOUT_MS = 30000;

describe("downloads say where they went", { timeout: scaled(180000) }, () => {
  let driver;
  let session;

  before(async () => {
    ({ driver, session } = await startProgram({ ready: "typeof window.showToast === 'function'" }));
  });

  after(async () => {
    await driver?.stop();
  });

  const download = (name, text) => session.execute(`
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([${JSON.stringify(text)}]));
    link.download = ${JSON.stringify(name)};
    document.body.appendChild(link);
    link.click();
    link.remove();`);

  const notices = () => session.execute(`return [...document.querySelectorAll("#toast-container .toast")].map((toast) =>
    ({ kind: [...toast.classList].filter((c) => c !== "toast").join(" "), text: toast.textContent
    }))`);

  test("a stored download shows its name and folder; a second of the same name names the free one", async () => {
    const folder = join(driver.home, "Downloads");
    await download("batch one.zip", "first");
    await session.waitFor(`return document.querySelectorAll("#toast-container .toast").length === 1`, { timeoutMs: scaled(TIMEOUT_MS) });
    await download("batch one.zip", "second");
    await session.waitFor(`return document.querySelectorAll("#toast-container .toast").length === 2`, { timeoutMs: scaled(TIMEOUT_MS) });
    const shown = await notices();
    assert.equal(shown.length, 2);
    const names = ["batch one.zip", "batch one (1).zip"];
    shown.forEach((notice, i) => {
      assert.match(notice.kind, /\bsuccess\b/);
      assert.ok(notice.text.includes("Download saved"), notice.text);
      assert.ok(notice.text.includes(`Saved "${names[i]}" in ${folder}.`), notice.text);
    });
    // The files are where the notifications say, with their own bytes.
    assert.deepEqual(names.map((name) => existsSync(join(folder, name)) && readFileSync(join(folder, name), "utf8")), ["first", "second"]);
  });
});
