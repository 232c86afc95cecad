// Runs every Vitest suite in one process and reports each file apart.
//
//   node vitestReport.mjs run <report.json>          run all suites, write the report
//   node vitestReport.mjs check <report.json> <file> the outcome of one suite file
//
// One process for all suites spares CTest a Vite start-up, transform and DOM
// environment per file; `check` keeps one CTest result per suite file.

import { spawnSync } from "node:child_process";
import { existsSync, readFileSync, rmSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const uiRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");

function runAll(reportPath) {
  rmSync(reportPath, { force: true });
  const vitest = resolve(uiRoot, "node_modules", "vitest", "vitest.mjs");
  const result = spawnSync(
    process.execPath,
    [vitest, "run", "--exclude", "tests/peer/**", "--reporter=default", "--reporter=json", `--outputFile.json=${reportPath}`],
    { cwd: uiRoot, stdio: "inherit" },
  );
  if (result.error) {
    console.error(`vitest could not start: ${result.error.message}`);
    return 1;
  }
  // Failed cases are each file's own result; only a missing report fails here.
  if (!existsSync(reportPath)) {
    console.error(`vitest exited with ${result.status ?? result.signal} and wrote no report at ${reportPath}`);
    return 1;
  }
  return 0;
}

function checkFile(reportPath, file) {
  if (!existsSync(reportPath)) {
    console.error(`no Vitest report at ${reportPath}: the suite run did not finish`);
    return 1;
  }
  const report = JSON.parse(readFileSync(reportPath, "utf8"));
  const wanted = resolve(uiRoot, file);
  const suite = report.testResults.find((entry) => entry.name === wanted);
  if (!suite) {
    console.error(`${file} is not in the Vitest report`);
    return 1;
  }
  const failed = suite.assertionResults.filter((c) => c.status === "failed");
  for (const c of failed) console.error(`FAIL ${c.fullName}\n${c.failureMessages.join("\n")}\n`);
  if (suite.status !== "passed" && failed.length === 0) console.error(`${file}: ${suite.message || suite.status}`);
  const passed = suite.assertionResults.filter((c) => c.status === "passed").length;
  console.log(`${file}: ${passed} passed, ${failed.length} failed`);
  return suite.status === "passed" ? 0 : 1;
}

const [mode, reportPath, file] = process.argv.slice(2);
if (mode === "run" && reportPath) process.exit(runAll(reportPath));
if (mode === "check" && reportPath && file) process.exit(checkFile(reportPath, file));
console.error("usage: vitestReport.mjs run <report.json> | check <report.json> <file>");
process.exit(2);
