// Pure functions over the flat group list. Parents arrive by sync from other
// devices, so a parent chain may loop or name a missing group: every walk
// here stops at a repeat, and no group is ever lost from the tree.

import type { GroupRecord } from "../../data/addressBookRecords";

export interface GroupNode {
  group: GroupRecord;
  children: GroupNode[];
}

export interface GroupOption {
  value: string;
  label: string;
}

const NO_PARENT = -1;

/** Each group's parent as an index into `groups`, or NO_PARENT when it has none or it is missing. */
function parentIndexes(groups: GroupRecord[]): Int32Array {
  const indexOf = new Map(groups.map((g, i) => [g.id, i]));
  const parentOf = new Int32Array(groups.length);
  groups.forEach((g, i) => {
    parentOf[i] = g.parent_id === null ? NO_PARENT : (indexOf.get(g.parent_id) ?? NO_PARENT);
  });
  return parentOf;
}

/**
 * Walks up from every group once: each walk stops at a group an earlier walk
 * passed, a missing parent, or a group it passed itself, which closes a loop.
 * `settle` gets each walk's path and, when the walk closed a loop, the index
 * in the path where the loop starts (else -1); groups it leaves unsettled
 * are passed again by later walks only as their end.
 */
function walkChains(parentOf: Int32Array, settle: (path: number[], loopStart: number, end: number) => void): void {
  const walkOf = new Int32Array(parentOf.length).fill(NO_PARENT);
  const posInWalk = new Int32Array(parentOf.length);
  const path: number[] = [];
  for (let start = 0; start < parentOf.length; start++) {
    if (walkOf[start] !== NO_PARENT) continue;
    path.length = 0;
    let at = start;
    while (at !== NO_PARENT && walkOf[at] === NO_PARENT) {
      walkOf[at] = start;
      posInWalk[at] = path.length;
      path.push(at);
      at = parentOf[at];
    }
    const closedLoop = at !== NO_PARENT && walkOf[at] === start;
    settle(path, closedLoop ? posInWalk[at] : -1, closedLoop ? NO_PARENT : at);
  }
}

/** Whether each group lies on a loop of parents. */
function loopMembers(parentOf: Int32Array): Uint8Array {
  const onLoop = new Uint8Array(parentOf.length);
  walkChains(parentOf, (path, loopStart) => {
    if (loopStart < 0) return;
    for (let i = loopStart; i < path.length; i++) onLoop[path[i]] = 1;
  });
  return onLoop;
}

/**
 * Nests each group under its parent in input order. A group whose parent is
 * missing, or whose parent chain leads back to itself, stands at the top.
 */
export function buildGroupTree(groups: GroupRecord[]): GroupNode[] {
  const parentOf = parentIndexes(groups);
  const onLoop = loopMembers(parentOf);
  const nodes = groups.map((group): GroupNode => ({ group, children: [] }));
  const roots: GroupNode[] = [];
  nodes.forEach((node, i) => {
    if (parentOf[i] === NO_PARENT || onLoop[i]) roots.push(node);
    else nodes[parentOf[i]].children.push(node);
  });
  return roots;
}

/** The given id and the ids of every group below it. */
export function groupDescendants(groups: GroupRecord[], id: number): Set<number> {
  const children = new Map<number, number[]>();
  for (const g of groups) {
    if (g.parent_id === null) continue;
    const list = children.get(g.parent_id) ?? [];
    list.push(g.id);
    children.set(g.parent_id, list);
  }
  const found = new Set<number>([id]);
  const stack = [id];
  while (stack.length > 0) {
    for (const child of children.get(stack.pop()!) ?? []) {
      if (found.has(child)) continue;
      found.add(child);
      stack.push(child);
    }
  }
  return found;
}

/** Groups that are hidden themselves or lie under a hidden group. */
export function hiddenGroupIds(groups: GroupRecord[]): Set<number> {
  const parentOf = parentIndexes(groups);
  const concealed = new Uint8Array(groups.length);
  walkChains(parentOf, (path, loopStart, end) => {
    // A loop's members all see every member on their way up.
    let above = end === NO_PARENT ? 0 : concealed[end];
    if (loopStart >= 0) {
      above = path.slice(loopStart).some((i) => groups[i].hidden) ? 1 : 0;
      for (let i = loopStart; i < path.length; i++) concealed[path[i]] = above;
    }
    for (let i = (loopStart >= 0 ? loopStart : path.length) - 1; i >= 0; i--) {
      above = groups[path[i]].hidden || above ? 1 : 0;
      concealed[path[i]] = above;
    }
  });
  const hidden = new Set<number>();
  groups.forEach((g, i) => {
    if (concealed[i]) hidden.add(g.id);
  });
  return hidden;
}

// Deeper levels keep this indent: past it a deep chain's labels would only
// grow by the indent, to thousands of characters each.
const MAX_INDENT_LEVELS = 16;

/** Select options of every group, parents before children, indented by level. */
export function groupOptions(groups: GroupRecord[]): GroupOption[] {
  const out: GroupOption[] = [];
  const indents = Array.from({ length: MAX_INDENT_LEVELS + 1 }, (_, depth) => "— ".repeat(depth));
  const pending = buildGroupTree(groups).map((node) => ({ node, depth: 0 })).reverse();
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    const { node, depth } = next;
    out.push({ value: String(node.group.id), label: indents[Math.min(depth, MAX_INDENT_LEVELS)] + node.group.label });
    for (let i = node.children.length - 1; i >= 0; i--) pending.push({ node: node.children[i], depth: depth + 1 });
  }
  return out;
}
