// Every face of the font registry loads from the embedded store in the real
// desktop program (WebKitGTK), with its own weight and style.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

let driver;
let session;

before(async () => {
  ({ driver, session } = await startProgram({
    ready: "typeof window.loadFontFace === 'function' && !!window.__QUILLSPAN_TEST__.FONT_MANIFEST",
  }));
});

after(async () => {
  await driver?.stop();
});

test("every manifest face loads in the desktop program", { timeout: scaled(90000) }, async () => {
  const result = await session.executeAsync(`
    const descriptors = {
      regular: "normal normal", bold: "normal bold", italic: "italic normal", bolditalic: "italic bold",
    };
    const failed = [];
    let count = 0;
    for (const [family, styles] of Object.entries(window.__QUILLSPAN_TEST__.FONT_MANIFEST)) {
      for (const style of Object.keys(styles)) {
        if (!styles[style]) continue;
        count++;
        const name = await window.loadFontFace(family, style);
        const font = descriptors[style] + " 16px \\"" + name + "\\"";
        const faces = await document.fonts.load(font);
        if (name !== family + "-" + style || faces.length === 0 || faces[0].status !== "loaded") failed.push(name);
      }
    }
    return { count, failed };`);
  assert.ok(result.count >= 82, `only ${result.count} faces in the manifest`);
  assert.deepEqual(result.failed, []);
});
