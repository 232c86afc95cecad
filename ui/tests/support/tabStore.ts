// The tab store's modules loaded afresh (after vi.resetModules) as one
// object, so that a case reaches every operation through one name.

const load = async () => ({
  ...(await import("../../src/stores/tabs/tabList")),
  ...(await import("../../src/stores/tabs/tabStoreView")),
  ...(await import("../../src/stores/tabs/paneFrames")),
  ...(await import("../../src/stores/tabs/reconnectMarks")),
  ...(await import("../../src/stores/tabs/tabTitle")),
  ...(await import("../../src/stores/tabs/frameIntake")),
  ...(await import("../../src/stores/tabs/paneOrigins")),
  ...(await import("../../src/stores/tabs/openTabs")),
  ...(await import("../../src/stores/tabs/paneRemoval")),
  ...(await import("../../src/stores/tabs/paneMoves")),
  ...(await import("../../src/stores/tabs/panelPanes")),
  ...(await import("../../src/stores/tabs/paneQueries")),
});

export type TabStore = Awaited<ReturnType<typeof load>>;

export const importTabStore: () => Promise<TabStore> = load;
