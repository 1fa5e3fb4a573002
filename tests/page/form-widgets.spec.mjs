// The document's own form widgets in the editor: a LibreOffice list box
// shows its chosen value. The page's control padding (5 px top and bottom
// in a 23 px box with a 2 px border) left about 9 px for 14.7 px text, so
// the chosen value was clipped away.
import { fileURLToPath } from "node:url";
import { test, expect } from "./support/fixtures.mjs";
import { openDocument } from "./export-helpers.mjs";

const FORM = fileURLToPath(new URL("../fixtures/forms/libreoffice-form.pdf", import.meta.url));

test("a chosen list value has room in its widget: no control padding, the text's height fits", async ({ page }) => {
  await openDocument(page, FORM, 2);
  const select = page.locator(".annotationLayer .choiceWidgetAnnotation select").first();
  await expect(select).toBeVisible();
  await select.selectOption("French");
  const box = await select.evaluate((element) => {
    const style = getComputedStyle(element);
    const padding = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
    return {
      value: /** @type {HTMLSelectElement} */ (element).value,
      padding,
      content: element.clientHeight - padding,
      fontSize: parseFloat(style.fontSize),
    };
  });
  expect(box.value).toBe("French");
  expect(box.padding).toBe(0);
  expect(box.content).toBeGreaterThanOrEqual(box.fontSize);
});
