import { chromium } from "@playwright/test";
import { startStaticServer } from "./support/static-server.mjs";
const s = await startStaticServer();
const b = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox","--disable-gpu","--no-first-run"] });
async function shot(name, { width = 1200, height = 800, theme, editing, open, extra } = {}) {
  const ctx = await b.newContext({ viewport: { width, height } });
  const p = await ctx.newPage();
  if (theme) await p.addInitScript((t) => localStorage.setItem("quillspan-theme", t), theme);
  await p.goto(s.origin + "/index.html");
  await p.waitForFunction(() => Array.isArray(window.toolbarButtons));
  if (editing) await p.evaluate(() => { document.querySelector(".container").classList.add("with-pdf"); document.getElementById("dropzone").style.display="none"; window.showEditorControls(); toolbarButtons.forEach(b => b.disabled = false); const pg=document.createElement("div"); pg.className="page"; pg.style.width="612px"; pg.style.height="792px"; document.getElementById("pdf-container").append(pg); });
  if (open) await p.click(open);
  if (extra) await p.evaluate(extra);
  await p.waitForTimeout(400);
  await p.screenshot({ path: `/tmp/shot-${name}.png` });
  await ctx.close();
}
await shot("start-light"); await shot("edit-1000", { width: 1000, editing: true, theme: "dark", open: "#page-dropdown-btn" }); await shot("start-800", { width: 800, theme: "dark" });
await shot("start-dark", { theme: "dark" });
await shot("edit-light", { editing: true, open: "#page-dropdown-btn" });
await shot("edit-dark", { theme: "dark", editing: true, open: "#insert-dropdown-btn" });
await shot("edit-800", { width: 800, editing: true });
await shot("narrow-start", { width: 420, height: 800 });
await shot("narrow-edit", { width: 700, height: 800, editing: true, open: "#markup-dropdown-btn" });
await shot("toast", { theme: "dark", extra: () => { showToast("Saved <b>x</b>\nline two", "success"); showToast("Something failed", "error", {showDontShowAgain: true}); showLoadingOverlay("Loading Files", "2 files"); } });
await b.close(); await s.close();
