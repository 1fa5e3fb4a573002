import { readFileSync, writeFileSync } from "node:fs";
import { execFileSync, spawnSync } from "node:child_process";
import { optimizePdfStructurally } from "../../packages/core/src/zez-aduz/optimize/optimize.ts";
const name = process.argv[2];
const input = new Uint8Array(readFileSync(name));
for (const level of ["low", "medium", "high", "max"] as const) {
  const r = await optimizePdfStructurally(input, { level, allowLargerOutput: true });
  const out = `/tmp/i70/out-${level}.pdf`;
  writeFileSync(out, r.bytes);
  const c = spawnSync("qpdf", ["--check", out], { encoding: "utf8" });
  console.log(level, r.bytes.length, c.status, (c.stdout + c.stderr).split("\n").filter((l) => /WARN|warn|error/i.test(l)).join(" | "));
}
