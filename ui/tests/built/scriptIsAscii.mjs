// The built page's script must be pure ASCII: WebKit keeps such a source as
// 8-bit text, while one character above U+00FF makes it convert and lex the
// whole script as 16-bit text, a slower start. Usage: scriptIsAscii.mjs DIST
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const assets = join(process.argv[2], "assets");
const scripts = readdirSync(assets).filter((name) => name.endsWith(".js"));
if (scripts.length === 0) {
  console.error(`no script in ${assets}`);
  process.exit(1);
}
let failed = false;
for (const name of scripts) {
  const bytes = readFileSync(join(assets, name));
  const at = bytes.findIndex((byte) => byte > 0x7f);
  if (at >= 0) {
    const context = bytes.subarray(Math.max(0, at - 40), at + 40).toString("utf8");
    console.error(`${name}: byte ${at} is not ASCII, in: ${context}`);
    failed = true;
  }
}
if (!failed) console.log(`${scripts.join(", ")}: ASCII only`);
process.exit(failed ? 1 : 0);
