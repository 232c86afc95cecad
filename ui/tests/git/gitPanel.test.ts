import { mount, type VueWrapper } from "@vue/test-utils";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { nextTick } from "vue";
import type { GitStatus } from "../../src/backend/wireTypes";
import { FakeShell, flush } from "../support/fakeShell";

let fake: FakeShell;
let status: GitStatus;
let GitPanel: typeof import("../../src/git/GitPanel.vue").default;

const repo = (over: Partial<Extract<GitStatus, { kind: "repo" }>> = {}): GitStatus => ({
  kind: "repo", root: "/work/proj", branch: "main", detached_at: null, upstream: null, ahead: 0, behind: 0,
  staged: [{ path: "a.txt", orig_path: null, status: "modified" }],
  unstaged: [{ path: "new.txt", orig_path: null, status: "untracked" }],
  ...over,
});

beforeEach(async () => {
  vi.resetModules();
  status = repo();
  fake = new FakeShell();
  fake.on("git_status", () => status).reply("git_branches", [{ name: "main", current: true }]).reply("git_log", []);
  fake.reply("git_diff_file", "diff --git a/new.txt b/new.txt\n+hello\n");
  (await import("../../src/shell")).setShell(fake.asShell());
  GitPanel = (await import("../../src/git/GitPanel.vue")).default;
});

async function settle(): Promise<void> {
  await flush(20);
  await nextTick();
}

async function mountPanel(): Promise<VueWrapper> {
  const w = mount(GitPanel, { props: { paneId: -7, seedPath: "/work/proj/src" }, attachTo: document.body });
  await settle();
  return w;
}

describe("the git panel", () => {
  it("titles itself by the repository and branch and lists both kinds of change", async () => {
    const w = await mountPanel();
    expect(fake.callsOf("git_status")[0].args).toEqual({ dir: "/work/proj/src" });
    expect(fake.callsOf("git_log")[0].args).toEqual({ repo: "/work/proj", limit: 50 });
    expect(w.emitted("update:title")?.at(-1)).toEqual(["proj · main"]);
    expect(w.findAll(".git-section span").map((s) => s.text())).toEqual(["Staged Changes (1)", "Changes (1)"]);
    expect(w.findAll(".git-letter").map((s) => s.text())).toEqual(["M", "U"]);
    w.unmount();
  });

  it("commits only with a staged entry and a message that is not blank, sending it as typed", async () => {
    const w = await mountPanel();
    const commit = () => w.get(".git-commit-button");
    expect(commit().attributes("disabled")).toBeDefined();
    await w.get("textarea").setValue("   ");
    expect(commit().attributes("disabled")).toBeDefined();
    await w.get("textarea").setValue("fix it  ");
    expect(commit().attributes("disabled")).toBeUndefined();
    await commit().trigger("click");
    await settle();
    expect(fake.callsOf("git_commit_changes")[0].args).toEqual({ repo: "/work/proj", message: "fix it  " });
    expect((w.get("textarea").element as HTMLTextAreaElement).value).toBe("");
    w.unmount();
  });

  it("asks an untracked file's diff as untracked and shows a failed action's text", async () => {
    const w = await mountPanel();
    await w.findAll(".git-row")[1].trigger("click");
    await settle();
    expect(fake.callsOf("git_diff_file")[0].args).toEqual({ repo: "/work/proj", path: "new.txt", staged: false, untracked: true });
    expect(w.findAll(".git-diff-text > div").map((d) => d.classes()[0])).toEqual(["git-diff-meta", "git-diff-add", "git-diff-ctx"]);
    await w.get(".git-diff-bar button").trigger("click");
    fake.fail("git_stage", "fatal: pathspec 'new.txt' did not match any files");
    await w.get(".git-row button[title='Stage']").trigger("click");
    await settle();
    expect(w.get(".git-commit").text()).toContain("fatal: pathspec 'new.txt' did not match any files");
    w.unmount();
  });

  it("shows the detached head and the states without a repository", async () => {
    status = repo({ branch: null, detached_at: "abc1234", staged: [], unstaged: [] });
    fake.reply("git_branches", [{ name: "main", current: false }]);
    const w = await mountPanel();
    expect(w.get(".git-branch-picker .dropdown-label").text()).toBe("detached @ abc1234");
    fake.reply("git_branches", []);
    await w.get("button[title='Refresh']").trigger("click");
    await settle();
    expect(w.get(".git-header-label").text()).toBe("detached @ abc1234");
    expect(w.emitted("update:title")?.at(-1)).toEqual(["proj"]);
    expect(w.text()).toContain("No changes");
    status = { kind: "not_a_repo" };
    await w.get("button[title='Refresh']").trigger("click");
    await settle();
    expect(w.get(".empty-state").text()).toContain("Not a git repository");
    expect(w.get(".empty-state").text()).toContain("/work/proj/src");
    w.unmount();
  });
});
