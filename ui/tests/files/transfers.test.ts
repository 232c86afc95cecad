import { beforeEach, describe, expect, it, vi } from "vitest";
import type { TransferProgressEvent } from "../../src/backend/wireTypes";
import { FakeShell } from "../support/fakeShell";
import { importTabStore } from "../support/tabStore";

type Transfers = typeof import("../../src/files/transfers");

/** One window's page: its own modules, as each window of the app has. */
async function openWindow(label: string) {
  vi.resetModules();
  const fake = new FakeShell(label);
  (await import("../../src/shell")).setShell(fake.asShell());
  const transfers: Transfers = await import("../../src/files/transfers");
  const notifications = await import("../../src/notifications/notificationStore");
  const focus = await import("../../src/stores/windowFocus");
  return { fake, transfers, notifications, focus };
}

const event = (over: Partial<TransferProgressEvent>): TransferProgressEvent => ({
  tab_id: 1, transfer_id: 1, transferred: 0, total: null, done: false, error: null, ...over,
});

describe("transfer events", () => {
  beforeEach(() => localStorage.clear());

  it("reach only the window whose consumer and id both match", async () => {
    const one = await openWindow("main");
    const idOne = one.transfers.startTransfer({ key: "sftp:7", tabId: -3, consumers: [7], name: "a.txt", dir: "down", total: 100 });
    const two = await openWindow("window-1");
    const idTwo = two.transfers.startTransfer({ key: "sftp:9", tabId: -3, consumers: [9], name: "b.txt", dir: "up", total: 100 });
    expect(idOne).toBe(idTwo); // both pages count from 1

    // The backend sends every event to every window.
    const broadcast = (e: TransferProgressEvent) => [one, two].forEach((w) => w.transfers.onTransferProgress(e));
    broadcast(event({ tab_id: 7, transfer_id: idOne, transferred: 40 }));
    broadcast(event({ tab_id: 9, transfer_id: idTwo, transferred: 90 }));
    expect(one.transfers.transferList.value.map((e) => e.transferred)).toEqual([40]);
    expect(two.transfers.transferList.value.map((e) => e.transferred)).toEqual([90]);
  });

  it("match a relay on either of its consumers", async () => {
    const w = await openWindow("main");
    const id = w.transfers.startTransfer({ key: "sftp:4", tabId: -2, consumers: [3, 4], name: "tree", dir: "down" });
    w.transfers.onTransferProgress(event({ tab_id: 3, transfer_id: id, transferred: 5 }));
    w.transfers.onTransferProgress(event({ tab_id: 4, transfer_id: id, transferred: 6 }));
    w.transfers.onTransferProgress(event({ tab_id: 5, transfer_id: id, transferred: 7 }));
    expect(w.transfers.transferList.value[0].transferred).toBe(6);
  });

  it("ids are page-unique numbers that stay exact in JSON", async () => {
    const w = await openWindow("main");
    const ids = [w.transfers.newTransferId(), w.transfers.newTransferId(), w.transfers.newTransferId()];
    expect(ids).toEqual([1, 2, 3]);
    expect(ids.every(Number.isSafeInteger)).toBe(true);
  });

  it("notify on the final event and drop a watched success after 2.5 s", async () => {
    vi.useFakeTimers();
    try {
      const w = await openWindow("main");
      const ok = w.transfers.startTransfer({ key: "local", tabId: null, consumers: [2], name: "ok.bin", dir: "down" });
      const bad = w.transfers.startTransfer({ key: "local", tabId: null, consumers: [2], name: "bad.bin", dir: "down" });
      w.transfers.onTransferProgress(event({ tab_id: 2, transfer_id: ok, transferred: 10, done: true }));
      w.transfers.onTransferProgress(event({ tab_id: 2, transfer_id: bad, done: true, error: "sftp: permission denied" }));
      expect(w.notifications.notifications.value.map((n) => [n.title, n.kind, n.detail])).toEqual([
        ["Download failed", "error", "bad.bin"],
        ["Download finished", "info", "ok.bin"],
      ]);
      expect(w.transfers.transferList.value.find((e) => e.id === bad)?.error).toBe("permission denied");
      vi.advanceTimersByTime(3000);
      // Without a pane to look at nobody watched it: both stay.
      expect(w.transfers.transferList.value.map((e) => e.id)).toEqual([ok, bad]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a success the user watched leaves after 2.5 s; a failure stays", async () => {
    vi.useFakeTimers();
    try {
      const w = await openWindow("main");
      const tabs = await importTabStore();
      const layout = await import("../../src/layout/workspaceRegistry");
      const pane = layout.getWorkspace(tabs.openPanelTab({ kind: "files" }))!.focusedTabId;
      const ok = w.transfers.startTransfer({ key: "local", tabId: pane, consumers: [2], name: "ok", dir: "down" });
      const bad = w.transfers.startTransfer({ key: "local", tabId: pane, consumers: [2], name: "bad", dir: "down" });
      w.transfers.onTransferProgress(event({ tab_id: 2, transfer_id: ok, done: true }));
      w.transfers.onTransferProgress(event({ tab_id: 2, transfer_id: bad, done: true, error: "disk full" }));
      vi.advanceTimersByTime(2499);
      expect(w.transfers.transferList.value.map((e) => e.id)).toEqual([ok, bad]);
      vi.advanceTimersByTime(1);
      expect(w.transfers.transferList.value.map((e) => [e.id, e.error])).toEqual([[bad, "disk full"]]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a dismissed entry ignores its later events and raises nothing", async () => {
    const w = await openWindow("main");
    const id = w.transfers.startTransfer({ key: "sftp:1", tabId: null, consumers: [1], name: "x", dir: "up" });
    w.transfers.dismissTransfer(id);
    w.transfers.onTransferProgress(event({ tab_id: 1, transfer_id: id, done: true }));
    expect(w.transfers.transferList.value).toEqual([]);
    expect(w.notifications.notifications.value).toEqual([]);
  });
});

describe("transfer texts", () => {
  it.each([
    ["sftp: no such file", "no such file"],
    ["SFTP:   no such file ", "no such file"],
    ["permission denied: permission denied", "permission denied"],
    ["a: b: a: b", "a: b"],
    ["io error: sftp: no such file", "io error: sftp: no such file"],
    ["connection lost", "connection lost"],
  ])("cleanTransferError(%j) = %j", async (text, cleaned) => {
    const { cleanTransferError } = await import("../../src/files/transfers");
    expect(cleanTransferError(text)).toBe(cleaned);
  });

  it.each([
    [{ transferred: 0, total: null, done: false, error: null, dir: "down" }, false, "preparing…"],
    [{ transferred: 2048, total: null, done: false, error: null, dir: "down" }, false, "2.0 KB"],
    [{ transferred: 50, total: 200, done: false, error: null, dir: "up" }, true, "25% "],
    [{ transferred: 3, total: null, done: false, error: null, dir: "del" }, true, "3 items"],
    [{ transferred: 3, total: 3, done: true, error: null, dir: "down" }, false, "done"],
    [{ transferred: 0, total: null, done: true, error: "x", dir: "down" }, false, "failed"],
  ] as const)("status of %j", async (fields, remote, text) => {
    const { transferStatus } = await import("../../src/files/transferStatus");
    const entry = { id: 1, key: "k", host: "h", tabId: null, consumers: [], name: "n", ...fields };
    expect(transferStatus({ ...entry, dir: fields.dir, total: fields.total }, remote)).toBe(text);
  });
});
