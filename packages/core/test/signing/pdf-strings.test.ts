// PDF dates in the signer's local time, checked in three time zones by a
// child process each (the zone is fixed when the process starts).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const MODULE = fileURLToPath(new URL("../../src/signing/pdf-strings.ts", import.meta.url));

function dateIn(zone: string, iso: string): string {
  const script = `import { formatPdfDate } from ${JSON.stringify(MODULE)}; console.log(formatPdfDate(new Date(${JSON.stringify(iso)})));`;
  const run = spawnSync(process.execPath, ["--import", "tsx", "--input-type=module", "-e", script], {
    encoding: "utf8",
    env: { ...process.env, TZ: zone },
  });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trim();
}

test("formatPdfDate writes local time with the offset's sign, hours and minutes", () => {
  const cases = [
    ["UTC", "2026-03-04T05:06:07Z", "D:20260304050607+00'00'"],
    ["Asia/Kolkata", "2026-12-31T20:00:09Z", "D:20270101013009+05'30'"],
    ["America/New_York", "2026-01-02T03:04:05Z", "D:20260101220405-05'00'"],
    ["America/St_Johns", "2026-07-01T12:00:00Z", "D:20260701093000-02'30'"],
  ];
  for (const [zone, iso, expected] of cases) assert.equal(dateIn(zone, iso), expected, zone);
});
