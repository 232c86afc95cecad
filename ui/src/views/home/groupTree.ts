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

/** Whether walking up from `start` through parents reaches `target`. */
function chainReaches(byId: Map<number, GroupRecord>, start: number, target: number): boolean {
  const seen = new Set<number>();
  let id: number | null = start;
  while (id !== null && !seen.has(id)) {
    if (id === target) return true;
    seen.add(id);
    id = byId.get(id)?.parent_id ?? null;
  }
  return false;
}

/**
 * Nests each group under its parent in input order. A group whose parent is
 * missing, or whose parent chain leads back to itself, stands at the top.
 */
export function buildGroupTree(groups: GroupRecord[]): GroupNode[] {
  const byId = new Map(groups.map((g) => [g.id, g]));
  const nodes = new Map(groups.map((g) => [g.id, { group: g, children: [] } as GroupNode]));
  const roots: GroupNode[] = [];
  for (const g of groups) {
    const node = nodes.get(g.id)!;
    const parent = g.parent_id === null ? undefined : nodes.get(g.parent_id);
    if (parent && !chainReaches(byId, g.parent_id!, g.id)) parent.children.push(node);
    else roots.push(node);
  }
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
  const byId = new Map(groups.map((g) => [g.id, g]));
  const hidden = new Set<number>();
  for (const g of groups) {
    const seen = new Set<number>();
    let current: GroupRecord | undefined = g;
    while (current && !seen.has(current.id)) {
      if (current.hidden) {
        hidden.add(g.id);
        break;
      }
      seen.add(current.id);
      current = current.parent_id === null ? undefined : byId.get(current.parent_id);
    }
  }
  return hidden;
}

/** Select options of every group, parents before children, indented by level. */
export function groupOptions(groups: GroupRecord[]): GroupOption[] {
  const out: GroupOption[] = [];
  const walk = (nodes: GroupNode[], depth: number): void => {
    for (const node of nodes) {
      out.push({ value: String(node.group.id), label: "— ".repeat(depth) + node.group.label });
      walk(node.children, depth + 1);
    }
  };
  walk(buildGroupTree(groups), 0);
  return out;
}
