// A LibreOffice letter under an 18 pt bold Liberation Serif heading: Replace
// "Growth" → "expansion", which the heading's subset cannot show, removes
// the heading and draws the box in the mapped bold face on the heading's own
// baseline (it came 1 pt above it), in its colour. Judged by mutool's
// structured text.
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { test, expect } from "./support/fixtures.mjs";
import { downloadExport, openDocument } from "./export-helpers.mjs";

test.describe.configure({ timeout: 120_000 });

const HEADING = fileURLToPath(new URL("../fixtures/text-edit/heading.pdf", import.meta.url));

/** Each character of page 1 in mutool's structured text: its font, baseline and colour. */
function characters(path) {
  const xml = execFileSync("mutool", ["draw", "-q", "-F", "stext", "-o", "-", path, "1"], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  });
  const found = [];
  let font = "";
  for (const line of xml.split("\n")) {
    const named = /<font name="([^"]*)"/u.exec(line);
    if (named) font = named[1];
    const char = /x="([^"]*)" y="([^"]*)" color="([^"]*)" c="([^"]*)"/u.exec(line);
    if (char) found.push({ font, x: Number(char[1]), y: Number(char[2]), color: char[3], c: char[4] });
  }
  return found;
}

test("a heading word the bold subset cannot show is drawn on the heading's baseline", async ({ page }) => {
  await openDocument(page, HEADING, 1);
  await page.keyboard.press("Control+h");
  await page.fill("#search-input", "Growth");
  await expect(page.locator("#search-results-count")).toHaveText("1 / 1");
  await page.fill("#replace-input", "expansion");
  await page.click("#replace-all");
  await expect(page.locator("#search-input")).toHaveValue("");
  const { path } = await downloadExport(page);
  const before = characters(HEADING);
  const after = characters(path);
  const heading = before.filter((char) => char.font === "LiberationSerif-Bold");
  const baseline = heading[0].y;
  expect(heading.every((char) => Math.abs(char.y - baseline) < 0.01)).toBe(true);
  // The box takes the heading's place: its words on the heading's baseline, in the mapped bold face, black.
  const drawn = after.filter((char) => char.font === "LiberationSerif-Bold");
  expect(drawn.map((char) => char.c).join("")).toBe("expansion of the quarter");
  for (const char of drawn) {
    expect(Math.abs(char.y - baseline)).toBeLessThan(0.05);
    expect(char.color).toBe("#000000");
  }
  expect(Math.abs(drawn[0].x - heading[0].x)).toBeLessThan(0.5);
});
