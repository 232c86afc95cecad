// The running half of sync: one cycle (pull, merge, apply, push) at a time
// per window, the rules that start cycles, and the status the views show.
// Windows do not coordinate: the conditional push makes the slower of two
// fail with a conflict and merge again.

import { reactive } from "vue";
import { isSyncConflict, syncWebdavPull, syncWebdavPush } from "../backend/commandClient";
import { errorText } from "../backend/errorMarkers";
import { currentWindowLabel } from "../backend/pageWindow";
import { nowIso, setDataChangedListener } from "../data/db";
import { applyMergedDocument } from "./applyMerged";
import { canonicalJsonInSlices, sameCanonicalJsonInSlices } from "./canonicalJson";
import { markSyncStep as mark } from "./cycleMarks";
import { buildLocalSnapshot } from "./localSnapshot";
import { breakGroupCycles, mergeDocuments } from "./merge";
import { parseRemoteDocument } from "./remoteDocument";
import { systemClock, type SyncClock, type TimerId } from "./syncClock";
import { emptySyncDocument } from "./syncDocument";
import {
  DEFAULT_INTERVAL_MINUTES,
  loadSyncSettings,
  readSyncMeta,
  storeSyncSettings,
  webdavParams,
  writeSyncMeta,
  type SyncSettings,
} from "./syncSettings";

export const DEBOUNCE_MS = 2_000;
export const FOCUS_GAP_MS = 5_000;
export const FIRST_RETRY_MS = 15_000;
export const MAX_RETRY_MS = 300_000;
export const CONFLICT_RETRIES = 2;
export const NO_URL = "no WebDAV URL configured";
export const NO_PASSPHRASE = "no encryption passphrase configured";

export interface SyncStatus {
  syncEnabled: boolean;
  syncing: boolean;
  pendingLocalChanges: boolean;
  lastSyncAt: string | null;
  lastSyncError: string | null;
  appliedGeneration: number;
}

/** What the engine needs of its window. */
export interface SyncWindow {
  label(): string;
  hasFocus(): boolean;
  events: Pick<EventTarget, "addEventListener">;
}

const browserWindow: SyncWindow = {
  label: currentWindowLabel,
  hasFocus: () => document.hasFocus(),
  events: window,
};

export class SyncEngine {
  readonly status: SyncStatus = reactive({
    syncEnabled: false,
    syncing: false,
    pendingLocalChanges: false,
    lastSyncAt: null,
    lastSyncError: null,
    appliedGeneration: 0,
  });

  private changeCounter = 1;
  private syncedCounter = 0;
  private running = false;
  private rerun = false;
  private intervalMinutes = DEFAULT_INTERVAL_MINUTES;
  private lastTriggerAt = 0;
  private intervalTimer: TimerId | null = null;
  private debounceTimer: TimerId | null = null;
  private retryTimer: TimerId | null = null;
  private retryDelay = FIRST_RETRY_MS;

  constructor(
    private readonly clock: SyncClock = systemClock,
    private readonly win: SyncWindow = browserWindow,
  ) {}

  async initSync(): Promise<void> {
    try {
      const settings = await loadSyncSettings();
      this.takeSettings(settings);
      this.status.lastSyncAt = await readSyncMeta("last_sync_at");
    } catch (err) {
      console.error("[sync] init failed:", err);
      return;
    }
    setDataChangedListener(() => this.onLocalChange());
    this.win.events.addEventListener("focus", () => this.onFocus());
    this.win.events.addEventListener("online", () => this.onOnline());
    this.restartInterval();
    if (this.status.syncEnabled && this.win.label() === "main") this.trigger();
  }

  markLocalChange(): void {
    this.changeCounter += 1;
    this.status.pendingLocalChanges = true;
  }

  async saveSyncSettings(settings: SyncSettings): Promise<void> {
    await storeSyncSettings(settings);
    this.takeSettings(settings);
    this.restartInterval();
    if (!settings.enabled) return;
    this.markLocalChange();
    await this.runSync();
  }

  /** A cycle started by the user: the status icon or "Sync now". */
  syncNow(): Promise<void> {
    this.lastTriggerAt = this.clock.now();
    return this.runSync();
  }

  /** One cycle; failures land in lastSyncError, never with the caller. */
  async runSync(): Promise<void> {
    if (this.running) {
      this.rerun = true;
      return;
    }
    this.running = true;
    this.status.syncing = true;
    try {
      const settings = await loadSyncSettings();
      this.takeSettings(settings);
      if (!settings.enabled) return;
      await this.cycle(settings);
      await this.succeeded();
    } catch (err) {
      this.failed(err);
    } finally {
      this.running = false;
      this.status.syncing = false;
      if (this.rerun) {
        this.rerun = false;
        this.debounce();
      }
    }
  }

  private async cycle(settings: SyncSettings): Promise<void> {
    const params = webdavParams(settings);
    if (params.url === "") throw new Error(NO_URL);
    if (settings.passphrase === "") throw new Error(NO_PASSPHRASE);
    const passphrase = settings.passphrase;
    let forceFull = false;
    for (let attempt = 0; ; attempt++) {
      const noted = this.changeCounter;
      const cachedEtag = noted > this.syncedCounter || forceFull ? null : (await readSyncMeta("last_etag")) || null;
      const pulled = await syncWebdavPull(params, passphrase, cachedEtag);
      mark("pulled");
      if (pulled.not_modified) return;
      const remote = pulled.data ? await parseRemoteDocument(pulled.data) : emptySyncDocument();
      mark("read");
      const snapshot = await buildLocalSnapshot();
      mark("snapshot-built");
      const merged = await mergeDocuments(snapshot.doc, remote);
      breakGroupCycles(merged);
      mark("merged");
      if (await applyMergedDocument(merged, snapshot)) this.status.appliedGeneration += 1;
      mark("applied");
      // Nothing needs uploading when the merge gave back the pulled document.
      const unchanged = Boolean(pulled.data) && (await sameCanonicalJsonInSlices(merged, remote));
      mark("compared");
      if (!unchanged) {
        const data = await canonicalJsonInSlices(merged);
        try {
          const etag = await syncWebdavPush(params, passphrase, data, pulled.etag ?? null);
          await writeSyncMeta("last_etag", etag ?? "");
        } catch (err) {
          if (isSyncConflict(err) && attempt < CONFLICT_RETRIES) {
            forceFull = true;
            continue;
          }
          throw err;
        }
      } else {
        await writeSyncMeta("last_etag", pulled.etag ?? "");
      }
      this.syncedCounter = Math.max(this.syncedCounter, noted);
      return;
    }
  }

  private async succeeded(): Promise<void> {
    const at = nowIso();
    await writeSyncMeta("last_sync_at", at);
    this.status.lastSyncAt = at;
    this.status.lastSyncError = null;
    this.status.pendingLocalChanges = this.changeCounter > this.syncedCounter;
    this.cancelRetry();
    // A change made while the cycle ran is carried by the next one.
    if (this.status.pendingLocalChanges) this.rerun = true;
  }

  private failed(err: unknown): void {
    this.status.lastSyncError = errorText(err);
    console.error("[sync] failed:", err);
    if (this.status.syncEnabled) this.scheduleRetry();
  }

  private takeSettings(settings: SyncSettings): void {
    this.status.syncEnabled = settings.enabled;
    this.intervalMinutes = settings.intervalMinutes;
  }

  private trigger(): void {
    this.lastTriggerAt = this.clock.now();
    void this.runSync();
  }

  private debounce(): void {
    if (this.debounceTimer !== null) this.clock.clearTimeout(this.debounceTimer);
    this.debounceTimer = this.clock.setTimeout(() => {
      this.debounceTimer = null;
      this.trigger();
    }, DEBOUNCE_MS);
  }

  private onLocalChange(): void {
    this.markLocalChange();
    this.debounce();
  }

  private onFocus(): void {
    if (this.status.syncEnabled && this.clock.now() - this.lastTriggerAt >= FOCUS_GAP_MS) this.trigger();
  }

  private onOnline(): void {
    if (this.status.syncEnabled) this.trigger();
  }

  private restartInterval(): void {
    if (this.intervalTimer !== null) this.clock.clearInterval(this.intervalTimer);
    this.intervalTimer = null;
    if (!this.status.syncEnabled) {
      this.cancelRetry();
      return;
    }
    this.intervalTimer = this.clock.setInterval(() => {
      if (this.win.hasFocus()) this.trigger();
    }, this.intervalMinutes * 60_000);
  }

  private scheduleRetry(): void {
    if (this.retryTimer !== null) this.clock.clearTimeout(this.retryTimer);
    this.retryTimer = this.clock.setTimeout(() => {
      this.retryTimer = null;
      this.trigger();
    }, this.retryDelay);
    this.retryDelay = Math.min(this.retryDelay * 2, MAX_RETRY_MS);
  }

  private cancelRetry(): void {
    if (this.retryTimer !== null) this.clock.clearTimeout(this.retryTimer);
    this.retryTimer = null;
    this.retryDelay = FIRST_RETRY_MS;
  }
}

/** The engine of this window's page. */
export const syncEngine = new SyncEngine();
export const syncStatus = syncEngine.status;
