// Owners of per-pane state register here; the tab store calls disposePane for
// every pane that leaves the window, before the layout forgets it.

type Disposer = (paneId: number) => void;

const disposers: Disposer[] = [];

export function onPaneDisposed(disposer: Disposer): void {
  disposers.push(disposer);
}

export function disposePane(paneId: number): void {
  for (const dispose of disposers) {
    try {
      dispose(paneId);
    } catch (err) {
      console.error("pane disposer failed:", err);
    }
  }
}
