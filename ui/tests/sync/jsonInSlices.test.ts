import { describe, expect, it } from "vitest";
import { JsonSyntaxError, parseObjectInSlices, TooManyMembers, type TopMember } from "../../src/sync/jsonInSlices";

const LARGE = new Set(["hosts", "keys"]);
const now = async () => {};

/** What the slices give, in the shape JSON.parse gives it. */
function asParsed(top: Map<string, TopMember>): Record<string, unknown> {
  return Object.fromEntries(
    [...top].map(([name, member]) => [name, "members" in member ? Object.fromEntries(member.members) : member.value]),
  );
}

describe("parseObjectInSlices", () => {
  // Each text is read as JSON.parse reads it: the same members, or refused as not JSON.
  it.each([
    `{}`,
    ` \t\n{ }\r\n`,
    `{"hosts":{}}`,
    `{"hosts":{"a":{"label":"x"},"b":{"label":"y"}},"format":1}`,
    `{"hosts" : { "a" : { "label" : "he said \\"}\\" [" , "n" : [1, {"x": "]"}] } } }`,
    `{"hosts":{"a":"ends in a backslash \\\\","b":"\\\\\\""}}`,
    `{"hosts":{"a":true,"b":false,"c":null,"d":-1.5e3,"e":[],"f":"\\u00e9"}}`,
    `{"hosts":{"dup":1,"other":2,"dup":3}}`,
    `{"hosts":{"a":1},"hosts":null}`,
    `{"hosts":null,"hosts":{"a":1}}`,
    `{"hosts":[1,2],"keys":"text","other":{"deep":{"er":[{}]}}}`,
    `{"__proto__":{"x":1},"hosts":{"__proto__":{"y":2}}}`,
    `{"hosts":{"a":1,}}`,
    `{"hosts":{"a" 1}}`,
    `{"hosts":{a:1}}`,
    `{"hosts":{"a":1}`,
    `{"hosts":{"a":{]}}}`,
    `{"hosts":{"a":[}}}`,
    `{"hosts":{"a":nul}}`,
    `{"hosts":{"a":1 2}}`,
    `{"hosts":{"a":"unterminated}}`,
    `{"hosts":{"a":"raw\nnewline"}}`,
    `{"hosts":{"a":1}} x`,
    `{"hosts":{"a":1}}}`,
    `{"a":1,,"b":2}`,
    `{"hosts":{"a":01}}`,
    `{`,
    `{"a"`,
    `{"a":`,
  ])("%s", async (text) => {
    // Whole, and as the pieces a long text comes in, cut anywhere: between two characters, and at each.
    const readings: (string | string[])[] = [text, [...text]];
    for (let cut = 0; cut <= text.length; cut++) readings.push([text.slice(0, cut), text.slice(cut)]);
    let expected: unknown;
    try {
      expected = JSON.parse(text);
    } catch {
      for (const reading of readings) {
        await expect(parseObjectInSlices(reading, LARGE, 100, now)).rejects.toBeInstanceOf(JsonSyntaxError);
      }
      return;
    }
    for (const reading of readings) {
      const top = await parseObjectInSlices(reading, LARGE, 100, now);
      expect(asParsed(top!)).toEqual(expected);
    }
  });

  it("reads a text of megabytes through its pieces as JSON.parse reads it joined", async () => {
    const hosts: Record<string, unknown> = {};
    for (let i = 0; i < 20_000; i++) {
      hosts[`id-${i}`] = { label: `host "${i}" \\ é 漢 🙂`, port: i, forwards: [{ bind: "[}" }], on: i % 2 === 0 };
    }
    const text = JSON.stringify({ format: 1, hosts, tail: "x".repeat(1_000_000) });
    expect(text.length).toBeGreaterThan(2 << 20);
    const pieces: string[] = [];
    for (let at = 0; at < text.length; at += 100_003) pieces.push(text.slice(at, at + 100_003));
    const top = await parseObjectInSlices(pieces, LARGE, 100_000, now);
    expect(asParsed(top!)).toEqual(JSON.parse(text));
  });

  it.each([`null`, `[{"a":1}]`, `"text"`, `7`, `[`, ``])("leaves %j, which holds no object, to JSON.parse", async (text) => {
    expect(await parseObjectInSlices(text, LARGE, 100, now)).toBeNull();
  });

  it("reads a large member a member at a time, breathing after each, and stops at the bound naming the member", async () => {
    let breaths = 0;
    const breathe = async () => {
      breaths++;
    };
    const hosts = Object.fromEntries(Array.from({ length: 50 }, (_, i) => [`h${i}`, { label: `web ${i}` }]));
    const top = await parseObjectInSlices(JSON.stringify({ format: 1, hosts }), LARGE, 50, breathe);
    expect(breaths).toBe(50);
    expect(asParsed(top!).hosts).toEqual(hosts);
    const over = JSON.stringify({ keys: {}, hosts: { ...hosts, one: 1 } });
    await expect(parseObjectInSlices(over, LARGE, 50, breathe)).rejects.toEqual(new TooManyMembers("hosts"));
  });
});
