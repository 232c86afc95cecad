import { describe, expect, it } from "vitest";
import { classifyDiffLine, formatCommitAge, gitStatusLetter } from "../../src/git/gitText";

describe("classifyDiffLine", () => {
  it.each([
    ["@@ -1,2 +1,3 @@", "hunk"],
    ["+++ b/file", "meta"],
    ["--- a/file", "meta"],
    ["+added", "add"],
    ["-removed", "del"],
    ["diff --git a/x b/x", "meta"],
    ["index 83db48f..bf269f4 100644", "meta"],
    ["old mode 100644", "meta"],
    ["new mode 100755", "meta"],
    ["new file mode 100644", "meta"],
    ["deleted file mode 100644", "meta"],
    ["similarity index 90%", "meta"],
    ["rename from a", "meta"],
    ["copy to b", "meta"],
    ["Binary files a/x and b/x differ", "meta"],
    ["\\ No newline at end of file", "meta"],
    [" context", "ctx"],
    ["", "ctx"],
    ["indexing", "ctx"],
  ])("%j is %s", (line, kind) => expect(classifyDiffLine(line)).toBe(kind));
});

describe("formatCommitAge", () => {
  const now = 2_000_000_000;
  const day = 86_400;
  it.each([
    [now + 30, "now"],
    [now - 59, "now"],
    [now - 60, "1m"],
    [now - 59 * 60, "59m"],
    [now - 3600, "1h"],
    [now - 23 * 3600, "23h"],
    [now - day, "1d"],
    [now - 13 * day, "13d"],
    [now - 20 * day, "2w"],
    [now - 62 * day, "8w"],
    [now - 70 * day, "2mo"],
    [now - 362 * day, "12mo"],
    [now - 400 * day, "1y"],
    [now - 800 * day, "2y"],
  ])("%d → %s", (time, text) => expect(formatCommitAge(time, now)).toBe(text));
});

describe("gitStatusLetter", () => {
  it.each([
    ["modified", "M"], ["added", "A"], ["deleted", "D"], ["renamed", "R"], ["copied", "C"],
    ["typechange", "T"], ["untracked", "U"], ["conflicted", "!"], ["weird", "?"],
  ])("%s → %s", (status, letter) => expect(gitStatusLetter(status)).toBe(letter));
});
