// A text box shows the scripts it holds in the faces the program ships
// (the faces the export embeds), so a machine without system Chinese,
// Korean or Arabic fonts shows the letters and not empty boxes: each
// character drawn in the box's face stack takes its shipped face's advance.
import { test, expect } from "./support/fixtures.mjs";
import { openDocument } from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";

test.describe.configure({ timeout: 60_000 });

// Texts of one script each, and the shipped file whose face must draw them.
const SCRIPTS = [
  { text: "中文字体", file: "/fonts/NotoSansSC-Regular.ttf" },
  { text: "한국어", file: "/fonts/NotoSansKR-Regular.ttf" },
  { text: "مرحبا", file: "/fonts/NotoSansArabic-Regular.ttf" },
];

for (const { text, file } of SCRIPTS) {
  test(`a box holding ${text} draws it in the face of ${file}`, async ({ page, pageProblems }) => {
    await openDocument(page, fixture("text-3-pages.pdf"), 3);
    await page.click("#insert-dropdown-btn");
    await page.click("#text-mode");
    const box = page.locator(".annotation-text.editing");
    await box.fill(text);
    const widths = await page.evaluate(
      async ({ text: sample, file: url }) => {
        const node = document.querySelector(".annotation-text");
        // The shipped face on its own, loaded under a name of the test's.
        const own = new FontFace("shipped-under-test", `url("${url}")`);
        document.fonts.add(await own.load());
        const style = getComputedStyle(node);
        await document.fonts.load(`${style.fontSize} ${style.fontFamily}`, sample);
        await document.fonts.ready;
        const widthIn = (family) => {
          const probe = document.createElement("span");
          probe.style.cssText = `position:absolute;white-space:pre;font-size:${style.fontSize};font-family:${family}`;
          probe.textContent = sample;
          document.body.append(probe);
          const width = probe.getBoundingClientRect().width;
          probe.remove();
          return width;
        };
        return {
          box: widthIn(style.fontFamily),
          shipped: widthIn('"shipped-under-test"'),
          fallbacks: widthIn("Helvetica, Arial, sans-serif"),
        };
      },
      { text, file },
    );
    // The box's stack draws the text exactly as the shipped face does; the fall-backs alone do not.
    expect(widths.box).toBeCloseTo(widths.shipped, 0);
    expect(Math.abs(widths.fallbacks - widths.shipped)).toBeGreaterThan(1);
    expect(pageProblems).toEqual([]);
  });
}
