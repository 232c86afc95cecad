import { describe, expect, it } from "vitest";
import { breakGroupCycles } from "../../src/sync/merge";
import { emptySyncDocument, hasId, type SyncDocument, type SyncGroupEntry } from "../../src/sync/syncDocument";
import { groupEntry } from "../support/syncEntries";

/** Group ids in document order, each with its parent id. */
type Parents = [string, string | null][];

/** The plain reading of the rule: from every group, walk up until a link comes back. */
function referenceBreak(doc: SyncDocument): void {
  for (const id of Object.keys(doc.groups)) {
    const seen = new Set<string>([id]);
    let parent = doc.groups[id].parent;
    while (parent !== null && hasId(doc.groups, parent)) {
      if (seen.has(parent)) {
        doc.groups[id] = { ...doc.groups[id], parent: null };
        break;
      }
      seen.add(parent);
      parent = doc.groups[parent].parent;
    }
  }
}

function docOf(parents: Parents): SyncDocument {
  const doc = emptySyncDocument();
  for (const [id, parent] of parents) doc.groups[id] = groupEntry({ parent, label: `label of ${id}` });
  return doc;
}

function parentsOf(doc: SyncDocument): Parents {
  return Object.entries(doc.groups).map(([id, g]) => [id, g.parent]);
}

/** The ids whose entry is no longer the object it was. */
function replacedIds(before: Record<string, SyncGroupEntry>, doc: SyncDocument): string[] {
  return Object.keys(doc.groups).filter((id) => doc.groups[id] !== before[id]);
}

// Small, seeded, so a failing document can be found again.
function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function randomParents(random: () => number): Parents {
  const count = 1 + Math.floor(random() * 12);
  const ids = Array.from({ length: count }, (_, i) => `g${i}`);
  for (let i = ids.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [ids[i], ids[j]] = [ids[j], ids[i]];
  }
  return ids.map((id) => {
    const roll = random();
    if (roll < 0.15) return [id, null];
    if (roll < 0.25) return [id, "not-a-group"];
    return [id, `g${Math.floor(random() * count)}`];
  });
}

describe("breakGroupCycles", () => {
  it("gives the plain walk's result on many random documents: same cuts, copies for cut entries only", () => {
    const random = seededRandom(20261216);
    for (let round = 0; round < 4000; round++) {
      const parents = randomParents(random);
      const expected = docOf(parents);
      const expectedBefore = { ...expected.groups };
      referenceBreak(expected);
      const doc = docOf(parents);
      const before = { ...doc.groups };
      breakGroupCycles(doc);
      const context = `document ${JSON.stringify(parents)}`;
      expect(parentsOf(doc), context).toEqual(parentsOf(expected));
      expect(replacedIds(before, doc), context).toEqual(replacedIds(expectedBefore, expected));
      for (const id of replacedIds(before, doc)) {
        expect(doc.groups[id], context).toEqual({ ...before[id], parent: null });
      }
    }
  });

  // Counts every read of a group entry; past the limit the read fails, so work that grows with the
  // square of the chain's length stops at once instead of running for minutes.
  function countLookups(doc: SyncDocument, limit: number, run: () => void): number {
    const groups = doc.groups;
    let reads = 0;
    doc.groups = new Proxy(groups, {
      get(target, name, receiver) {
        if (++reads > limit) throw new Error(`more than ${limit} group lookups`);
        return Reflect.get(target, name, receiver);
      },
    });
    try {
      run();
    } finally {
      doc.groups = groups;
    }
    return reads;
  }

  const N = 30_000;
  const chain = (prefix: string, length: number, end: string | null): Parents =>
    Array.from({ length }, (_, i) => [`${prefix}${i}`, i + 1 < length ? `${prefix}${i + 1}` : end]);
  const loop = (prefix: string, length: number): Parents => chain(prefix, length, `${prefix}0`);
  const tail = chain("t", N, "c0");

  it.each([
    ["a chain up to a root, leaves first", () => chain("g", N, null), []],
    ["a long tail into a loop, tail first", () => [...tail, ...loop("c", 50)], [...tail.map(([id]) => id), "c0"]],
    ["a long tail into a loop, loop's end of the tail first", () => [...[...tail].reverse(), ...loop("c", 50)],
      [`t${N - 1}`, "c0"]],
    ["one loop of all groups", () => loop("c", N), ["c0"]],
  ])("%s costs lookups in proportion to the groups", (_what, build: () => Parents, cut: string[]) => {
    const parents = build();
    const doc = docOf(parents);
    const limit = 3 * parents.length;
    expect(countLookups(doc, limit, () => breakGroupCycles(doc))).toBeLessThanOrEqual(limit);
    const cutIds = new Set(cut);
    const expected = parents.map(([id, parent]): [string, string | null] => [id, cutIds.has(id) ? null : parent]);
    expect(parentsOf(doc)).toEqual(expected);
  });
});
