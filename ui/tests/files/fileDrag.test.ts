import { describe, expect, it, vi } from "vitest";
import {
  dispatchDrop,
  dropChangesNothing,
  registerDropHandler,
  unregisterDropHandler,
  type FileDragItem,
  type FileDropTarget,
} from "../../src/files/fileDrag";

const local = (path: string): FileDragItem => ({ source: "local", srcTabId: -3, path, name: path.split("/").pop()!, isDir: false });
const remote = (path: string, consumer = 5): FileDragItem => ({ ...local(path), source: "sftp", srcTabId: consumer });
const target = (kind: "local" | "sftp", tabId: number | null, dir: string): FileDropTarget => ({ kind, tabId, dir });

describe("a drop that changes nothing", () => {
  it.each([
    ["local items onto their own folder", [local("/a/x"), local("/a/y")], target("local", -3, "/a"), true],
    ["a local folder onto itself", [local("/a/dir")], target("local", -3, "/a/dir"), true],
    ["local items onto their folder in another local list", [local("/a/x")], target("local", -9, "/a"), true],
    ["one of the items elsewhere", [local("/a/x"), local("/b/y")], target("local", -3, "/a"), false],
    ["local items onto a subfolder", [local("/a/x")], target("local", -3, "/a/sub"), false],
    ["local items onto a remote folder of the same path", [local("/a/x")], target("sftp", 5, "/a"), false],
    ["remote items onto their folder of the same consumer", [remote("/r/x")], target("sftp", 5, "/r"), true],
    ["remote items onto the same path of another consumer", [remote("/r/x")], target("sftp", 6, "/r"), false],
    ["remote items onto a local folder of the same path", [remote("/r/x")], target("local", -3, "/r"), false],
    ["a top-level item onto the root", [local("/x")], target("local", null, "/"), true],
  ])("%s", (_name, items, where, nothing) => expect(dropChangesNothing(items, where)).toBe(nothing));
});

describe("the drop handler table", () => {
  it("calls the handler under the target's kind and tab, and keeps a successor when the old one leaves", () => {
    const first = vi.fn();
    const second = vi.fn();
    registerDropHandler("sftp", 5, first);
    registerDropHandler("sftp", 5, second);
    unregisterDropHandler("sftp", 5, first);
    dispatchDrop(target("sftp", 5, "/in"), [local("/a/x")]);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith([local("/a/x")], "/in");
    dispatchDrop(target("sftp", 5, "/in"), []);
    expect(second).toHaveBeenCalledTimes(1);
    unregisterDropHandler("sftp", 5, second);
    dispatchDrop(target("sftp", 5, "/in"), [local("/a/x")]);
    expect(second).toHaveBeenCalledTimes(1);
  });

  it("a local list without a pane has its own key, apart from every pane id", () => {
    const none = vi.fn();
    const pane = vi.fn();
    registerDropHandler("local", null, none);
    registerDropHandler("local", -1, pane);
    dispatchDrop(target("local", null, "/d"), [remote("/r/x")]);
    expect(none).toHaveBeenCalledTimes(1);
    expect(pane).not.toHaveBeenCalled();
  });
});
