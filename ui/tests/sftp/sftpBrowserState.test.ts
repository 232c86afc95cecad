import { beforeEach, describe, expect, it, vi } from "vitest";
import { folderPromptTexts } from "../../src/sftp/folderCopyPrompt";
import { FakeShell, flush } from "../support/fakeShell";

type Browser = typeof import("../../src/sftp/sftpBrowserState");

let mod: Browser;
let listing: typeof import("../../src/sftp/sftpListing");
let fake: FakeShell;
let transfers: typeof import("../../src/files/transfers");
let listings: Record<string, unknown>;

const CONSUMER = 7;

const entry = (path: string, isDir: boolean, size = 10) => ({
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  is_dir: isDir,
  is_symlink: false,
  size,
  mtime: 0,
});

beforeEach(async () => {
  vi.resetModules();
  fake = new FakeShell();
  listings = { "/home/ada": [entry("/home/ada/docs", true), entry("/home/ada/a.txt", false)], "/": [] };
  fake.on("sftp_realpath", () => "/home/ada");
  fake.on("sftp_list_dir", (args) => {
    const listing = listings[args.path as string];
    if (typeof listing === "string") throw listing;
    if (listing === undefined) throw `sftp: no such file: ${args.path}`;
    return listing;
  });
  (await import("../../src/shell")).setShell(fake.asShell());
  mod = await import("../../src/sftp/sftpBrowserState");
  listing = await import("../../src/sftp/sftpListing");
  transfers = await import("../../src/files/transfers");
});

const PANE = -40;
const browser = () => mod.createSftpBrowser(() => CONSUMER, () => PANE);
const started = () =>
  transfers.transferList.value.map((t) => ({ id: t.id, key: t.key, tabId: t.tabId, consumers: t.consumers, name: t.name, dir: t.dir, total: t.total }));
const failed = () => transfers.transferList.value.filter((t) => t.error !== null).map((t) => [t.id, t.error]);

describe("opening", () => {
  it("lists the remote start folder and is ready", async () => {
    const b = browser();
    await b.open();
    expect(b.state).toMatchObject({ status: "ready", cwd: "/home/ada", error: null });
    expect(b.state.entries.map((e) => e.name)).toEqual(["docs", "a.txt"]);
    expect(fake.callsOf("sftp_realpath")[0].args).toEqual({ tabId: CONSUMER, path: "." });
  });

  it.each([
    ["ssh error: SFTP is not available on this connection", "unavailable", null],
    ["ssh error: SFTP is not connected", "connecting", null],
    ["sftp: permission denied", "connecting", "permission denied"],
  ])("a start folder failing with %j leaves %s", async (text, status, shown) => {
    fake.fail("sftp_realpath", text);
    const b = browser();
    await b.open();
    expect([b.state.status, b.state.error]).toEqual([status, shown]);
  });

  it("a server without SFTP is unavailable until Retry finds it", async () => {
    listings["/home/ada"] = "ssh error: SFTP is not available on this connection";
    const b = browser();
    await b.open();
    expect(b.state.status).toBe("unavailable");
    expect(b.state.error).toBeNull();
    listings["/home/ada"] = [];
    await b.open();
    expect(b.state.status).toBe("ready");
  });

  it("an availability event lists the start folder while nothing is shown, and again the folder once one is", async () => {
    fake.fail("sftp_realpath", "ssh error: SFTP is not connected");
    const b = browser();
    await b.open();
    expect(b.state.status).toBe("connecting");
    fake.on("sftp_realpath", () => "/home/ada");
    b.onAvailability(true);
    await flush();
    expect(b.state).toMatchObject({ status: "ready", cwd: "/home/ada" });
    b.onAvailability(false);
    expect(b.state.status).toBe("ended");
    b.onAvailability(true);
    await flush();
    expect(fake.callsOf("sftp_list_dir").at(-1)!.args).toEqual({ tabId: CONSUMER, path: "/home/ada" });
    expect(b.state.status).toBe("ready");
  });

  it("after the backend said the session could not open, Retry's not-connected answer stays unavailable", async () => {
    fake.fail("sftp_realpath", "ssh error: SFTP is not connected");
    const b = browser();
    await b.open();
    b.onAvailability(false);
    await b.open();
    expect(b.state.status).toBe("unavailable");
    b.onAvailability(true);
    await flush();
    expect(b.state.status).toBe("connecting");
  });

  describe("how the end of a session reads", () => {
    const NOT_CONNECTED = "ssh error: SFTP is not connected";
    // Each case: what happens after the browser opened (or failed to), and the state it ends in.
    const cases: [string, boolean, (b: ReturnType<typeof browser>) => Promise<unknown> | void, string][] = [
      ["the server ends SFTP on a shown list", true, (b) => b.onAvailability(false), "ended"],
      ["a request meets the closing channel", true, (b) => {
        listings["/home/ada"] = "sftp error: the server closed the channel";
        return b.refresh();
      }, "ended"],
      ["Retry after the end still finds no session", true, (b) => {
        b.onAvailability(false);
        fake.fail("sftp_realpath", NOT_CONNECTED);
        return b.open();
      }, "ended"],
      ["the subsystem is refused before any list", false, (b) => b.onAvailability(false), "unavailable"],
    ];
    it.each(cases)("%s", async (_name, opens, act, status) => {
      if (!opens) fake.fail("sftp_realpath", NOT_CONNECTED);
      const b = browser();
      await b.open();
      await act(b);
      expect([b.state.status, b.state.error]).toEqual([status, null]);
    });

    it("a session that comes back is ready again", async () => {
      const b = browser();
      await b.open();
      b.onAvailability(false);
      b.onAvailability(true);
      await flush();
      expect(b.state.status).toBe("ready");
    });

    it("a connection that failed for good takes a shown list away at once", async () => {
      let failed = false;
      const b = mod.createSftpBrowser(() => CONSUMER, () => PANE, () => failed);
      await b.open();
      failed = true;
      b.onConnectFailed();
      expect(b.state.status).toBe("unavailable");
      listings["/home/ada"] = NOT_CONNECTED;
      await b.refresh();
      expect(b.state.status).toBe("unavailable");
    });
  });

  it("comes back on the remembered folder and history of its consumer; a stale one is forgotten", async () => {
    const first = browser();
    await first.open();
    await first.navigateTo("/");
    first.rememberUnder(listing.locationKey(CONSUMER));
    const again = browser();
    await again.open();
    expect([again.state.cwd, again.state.back]).toEqual(["/", ["/home/ada"]]);
    expect(fake.callsOf("sftp_realpath")).toHaveLength(1);

    delete listings["/"];
    const stale = browser();
    await stale.open();
    expect([stale.state.cwd, stale.state.back, stale.state.error]).toEqual(["/home/ada", [], null]);
  });
});

describe("navigation", () => {
  it("keeps history, and a failed listing changes neither folder nor history", async () => {
    const b = browser();
    await b.open();
    await b.navigateTo("/");
    await b.navigateTo("/missing");
    expect([b.state.cwd, b.state.back, b.state.error]).toEqual(["/", ["/home/ada"], "no such file: /missing"]);
    await b.goBack();
    expect([b.state.cwd, b.state.back, b.state.forward]).toEqual(["/home/ada", [], ["/"]]);
    await b.goForward();
    expect([b.state.cwd, b.state.back, b.state.forward]).toEqual(["/", ["/home/ada"], []]);
  });
});

describe("changes and transfers", () => {
  it("new folder and rename work beside the entry, then refresh; a failure shows cleaned", async () => {
    const b = browser();
    await b.open();
    await b.mkdir("new");
    await b.rename("/home/ada/a.txt", "b.txt");
    expect(fake.callsOf("sftp_mkdir")[0].args).toEqual({ tabId: CONSUMER, path: "/home/ada/new" });
    expect(fake.callsOf("sftp_rename")[0].args).toEqual({ tabId: CONSUMER, from: "/home/ada/a.txt", to: "/home/ada/b.txt" });
    fake.fail("sftp_mkdir", "sftp: file exists");
    await b.mkdir("new");
    expect(b.state.error).toBe("file exists");
  });

  it("deletes folders as transfers and files with an id of their own", async () => {
    fake.on("sftp_remove", (args) => {
      if (args.isDir) throw "ssh error: sftp: permission denied";
      return null;
    });
    const b = browser();
    await b.open();
    await b.remove([entry("/home/ada/docs", true), entry("/home/ada/a.txt", false)]);
    expect(started()).toEqual([{ id: 1, key: "sftp:7", tabId: PANE, consumers: [CONSUMER], name: "docs", dir: "del", total: null }]);
    expect(failed()).toEqual([[1, "ssh error: sftp: permission denied"]]);
    expect(fake.callsOf("sftp_remove").map((c) => c.args)).toEqual([
      { tabId: CONSUMER, path: "/home/ada/docs", isDir: true, transferId: 1 },
      { tabId: CONSUMER, path: "/home/ada/a.txt", isDir: false, transferId: 2 },
    ]);
  });

  it("downloads one file where the save dialog says, several into the chosen folder, with their sizes", async () => {
    const b = browser();
    await b.open();
    const dialog = (await import("../../src/shell")).shell().dialog;
    vi.spyOn(dialog, "save").mockResolvedValue("/tmp/got.txt");
    vi.spyOn(dialog, "open").mockResolvedValue("/tmp/dest/");
    await b.downloadChosen([entry("/home/ada/a.txt", false, 5)]);
    await b.downloadChosen([entry("/home/ada/docs", true, 0), entry("/home/ada/empty", false, 0)]);
    expect(fake.callsOf("sftp_download").map((c) => [c.args.remote, c.args.local])).toEqual([
      ["/home/ada/a.txt", "/tmp/got.txt"],
      ["/home/ada/docs", "/tmp/dest/docs"],
      ["/home/ada/empty", "/tmp/dest/empty"],
    ]);
    expect(started().map((t) => [t.dir, t.total])).toEqual([
      ["down", 5],
      ["down", null],
      ["down", null],
    ]);
  });

  it.each<[string, "open" | "save", (b: ReturnType<typeof browser>) => Promise<void>]>([
    ["the save dialog of one file", "save", (b) => b.downloadChosen([entry("/home/ada/a.txt", false)])],
    ["the folder dialog of a download", "open", (b) => b.downloadChosen([entry("/home/ada/docs", true)])],
    ["the upload dialog", "open", (b) => b.uploadChosen(false)],
  ])("a failure of %s shows in the error line and transfers nothing", async (_what, kind, act) => {
    const b = browser();
    await b.open();
    const dialog = (await import("../../src/shell")).shell().dialog;
    vi.spyOn(dialog, kind).mockRejectedValue(new Error("plugin:dialog|open got no answer from the shell"));
    await act(b);
    expect(b.state.error).toBe("plugin:dialog|open got no answer from the shell");
    expect(fake.calls.filter((c) => c.cmd === "sftp_download" || c.cmd === "sftp_upload")).toEqual([]);
  });

  it("a cancelled dialog transfers nothing", async () => {
    const b = browser();
    await b.open();
    await b.downloadChosen([entry("/home/ada/a.txt", false)]);
    await b.uploadChosen(false);
    expect(fake.calls.filter((c) => c.cmd === "sftp_download" || c.cmd === "sftp_upload")).toEqual([]);
  });
});

describe("drops", () => {
  const local = (path: string, isDir: boolean) => ({ source: "local" as const, srcTabId: null as number | null, path, name: path.slice(path.lastIndexOf("/") + 1), isDir });
  const remote = (tab: number, path: string, isDir: boolean) => ({ ...local(path, isDir), source: "sftp" as const, srcTabId: tab });

  it("uploads local files at once and asks before two folders", async () => {
    const b = browser();
    await b.open();
    await b.receiveDrop([local("/tmp/one", true), local("/tmp/f.txt", false), local("/tmp/two", true)], "/home/ada/docs");
    expect(fake.callsOf("sftp_upload").map((c) => c.args)).toEqual([
      { tabId: CONSUMER, local: "/tmp/f.txt", remote: "/home/ada/docs/f.txt", transferId: 1 },
    ]);
    expect(folderPromptTexts(b.state.folderPrompt!)).toEqual({
      title: "Upload folders?",
      message: "Upload 2 folders and all their contents to this connection?",
    });
    await b.answerFolderPrompt(true);
    expect(fake.callsOf("sftp_upload").map((c) => c.args.remote)).toEqual([
      "/home/ada/docs/f.txt",
      "/home/ada/docs/one",
      "/home/ada/docs/two",
    ]);
    expect(b.state.folderPrompt).toBeNull();
  });

  it("copies another host's folder after asking, by relay", async () => {
    const b = browser();
    await b.open();
    await b.receiveDrop([remote(3, "/srv/site", true)], "/home/ada");
    expect(folderPromptTexts(b.state.folderPrompt!)).toEqual({
      title: "Copy folder?",
      message: "Copy the folder “site” and all its contents to this connection?",
    });
    await b.answerFolderPrompt(true);
    expect(fake.callsOf("sftp_relay")[0].args).toEqual({
      srcTab: 3,
      srcPath: "/srv/site",
      dstTab: CONSUMER,
      dstPath: "/home/ada/site",
      transferId: 1,
    });
    expect(started()[0]).toMatchObject({ dir: "down", name: "site", key: "sftp:7", consumers: [3, CONSUMER] });
  });

  it("a cancelled folder question copies nothing; a failed upload marks its entry", async () => {
    fake.fail("sftp_upload", "sftp: no space left");
    const b = browser();
    await b.open();
    await b.receiveDrop([local("/tmp/dir", true), local("/tmp/f", false)], "/home/ada");
    await b.answerFolderPrompt(false);
    expect(fake.callsOf("sftp_upload")).toHaveLength(1);
    expect(failed()).toEqual([[1, "no space left"]]);
  });

  it("moves its own entries into a folder, skipping those already there", async () => {
    const b = browser();
    await b.open();
    await b.moveInto([remote(CONSUMER, "/home/ada/a.txt", false), remote(CONSUMER, "/home/ada/docs", true)], "/home/ada/docs");
    expect(fake.callsOf("sftp_rename").map((c) => c.args)).toEqual([
      { tabId: CONSUMER, from: "/home/ada/a.txt", to: "/home/ada/docs/a.txt" },
    ]);
    await b.moveInto([remote(CONSUMER, "/home/ada/a.txt", false)], "/home/ada");
    expect(fake.callsOf("sftp_rename")).toHaveLength(1);
  });
});
