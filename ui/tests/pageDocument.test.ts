import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { FONT_URL } from "../src/app/embeddedFont";

const page = new DOMParser().parseFromString(readFileSync(join(__dirname, "../index.html"), "utf8"), "text/html");

describe("the page's document", () => {
  it("asks early for the embedded font that the script registers, in the mode a font is loaded in", () => {
    const preloads = Array.from(page.querySelectorAll('link[rel="preload"][as="font"]'));
    expect(preloads.map((link) => link.getAttribute("href"))).toEqual([FONT_URL]);
    // A font is fetched in CORS mode; a preload made without it is not reused, and the font comes twice.
    expect(preloads[0].hasAttribute("crossorigin")).toBe(true);
  });
});
