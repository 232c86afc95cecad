// The one controller of a window's terminal canvas: starts its renderer and
// hands over to the faster one once the first picture is on screen, lays the
// panes of the active workspace tab out on it, tells the backend each terminal
// pane's grid, and draws every pane once per animation frame.

import { ref } from "vue";
import * as backend from "../backend/commandClient";
import type { Theme } from "../backend/wireTypes";
import { setTerminalHost, type TerminalHost } from "../app/terminalHost";
import type { InputSurface } from "../input/inputSurface";
import { computeLayout, dividerDragRatio, type Box, type DividerBox, type PaneBox } from "../layout/geometry";
import { HOME_TAB_ID } from "../layout/ids";
import { findLeaf, isPanelLeaf, setRatio, type PanelKind } from "../layout/tree";
import { getWorkspace, setWorkspace, type Workspace } from "../layout/workspaceRegistry";
import { latestFrame } from "../stores/tabs/paneFrames";
import { tabStoreView } from "../stores/tabs/tabStoreView";
import { measureCellMetrics, devicePixelRatioOf } from "./cellMetrics";
import { hexRgb } from "./colors";
import { frameStages } from "./frameStages";
import { clearLinkHover, linkCursor, refreshLinkHover, underlineHoveredLink } from "./links";
import { deviceCell, dropSide, gridFit, splitDirectionOf, toViewportSelection, type CssCell, type GridSize } from "./paneGeometry";
import { paneInputs } from "./paneInputs";
import type { TerminalConfig, TerminalRenderer } from "./renderer";
import { realRenderers, upgradedRenderer, wantsCanvas2dOnly, type CanvasKind, type RendererFactories } from "./rendererChoice";

export const PANE_PADDING_PX = 6;
const DEFAULT_PANE_RADIUS = 12;

export interface SurfaceRefs {
  canvases: Record<CanvasKind, HTMLCanvasElement>;
  ime: HTMLTextAreaElement;
  host: HTMLElement;
  config: TerminalConfig;
}

export interface PanelPaneBox extends PaneBox {
  kind: PanelKind;
  title: string;
  seedHostId?: number;
  seedPath?: string;
  seedTargetTabId?: number;
}

export interface PaneView extends PaneBox {
  title: string;
  focused: boolean;
  isLocalTerminal: boolean;
}

export interface PaneDropZone {
  slotId: number;
  targetPaneTabId: number;
  dir: "h" | "v";
  placeDraggedFirst: boolean;
  highlight: Box;
}

const state = {
  renderer: null as TerminalRenderer | null,
  refs: null as SurfaceRefs | null,
  factories: realRenderers,
  /** The canvas the renderer draws on; the other one is hidden. */
  canvas: null as HTMLCanvasElement | null,
  /** Whether WebGL2 is still to take over: "waiting" for the first picture, then "asked" for. */
  upgrade: "none" as "none" | "waiting" | "asked",
  theme: null as Theme | null,
  cell: { width: 8, height: 16, dpr: 1 } as CssCell,
  terminalPanes: [] as PaneBox[],
  panelPanes: [] as PanelPaneBox[],
  dividers: [] as DividerBox[],
  splitBoxes: new Map<string, Box>(),
  singlePane: false,
  paneRadius: null as number | null,
  lastBodyBg: null as number | null,
  drawScheduled: false,
};

/** Set once a terminal pane's first frame is on screen: what start-up could put off may follow. */
export const terminalShown = ref(false);
let terminalDrawn = false;
/** The canvas the window shows: the first picture's until WebGL2 has taken over. */
export const liveCanvas = ref<CanvasKind>("quick");
/** Moves on every new pane layout; the view refreshes its overlays on it. */
export const geometryTick = ref(0);
/** The half of a pane a drag would drop into, in canvas coordinates. */
export const dropHighlight = ref<Box | null>(null);

const surfaceHost: TerminalHost = {
  hostGridSize: () => hostGridSize(),
  cellMetrics: () => cellMetrics(),
  autoSplitDirection: (paneId) => autoSplitDirection(paneId),
  relayout: (activeTabId) => relayout(activeTabId),
  setBodyBackground: (rgb) => setBodyBackground(rgb),
  focusTerminalInput: () => state.refs?.ime.focus({ preventScroll: true }),
};

/** What the input controller reads of this surface; the view registers it while mounted. */
export const inputSurface: InputSurface = {
  canvas: () => state.canvas,
  captureArea: () => state.refs?.ime ?? null,
  terminalPanes: () => state.terminalPanes.map((p) => ({ id: p.tabId, x: p.x, y: p.y, w: p.w, h: p.h })),
  panePadding: () => panePadding(),
  // The cell the renderers draw (whole device pixels), back in CSS pixels.
  cellSize: () => {
    const device = deviceCell(state.cell);
    return { width: device.width / state.cell.dpr, height: device.height / state.cell.dpr };
  },
  scheduleDraw: () => scheduleDraw(),
};

export function attachSurface(refs: SurfaceRefs, factories: RendererFactories = realRenderers): void {
  const metrics = measureCellMetrics(refs.config, 1);
  const renderer = factories.canvas2d(refs.canvases.quick, refs.config);
  state.refs = refs;
  state.factories = factories;
  state.cell = { width: metrics.cellWidth, height: metrics.cellHeight, dpr: devicePixelRatioOf() };
  state.renderer = renderer;
  state.upgrade = wantsCanvas2dOnly() ? "none" : "waiting";
  showCanvas("quick");
  setTerminalHost(surfaceHost);
}

export function detachSurface(): void {
  state.renderer?.dispose();
  state.renderer = null;
  state.refs = null;
  state.canvas = null;
  state.upgrade = "none";
  liveCanvas.value = "quick";
  state.terminalPanes = [];
  state.panelPanes = [];
  state.dividers = [];
  state.splitBoxes = new Map();
  clearLinkHover();
  setTerminalHost(null);
}

export function isAttached(): boolean {
  return state.renderer !== null;
}

export function cellMetrics(): { cellWidthPx: number; cellHeightPx: number; dpr: number } {
  return { cellWidthPx: state.cell.width, cellHeightPx: state.cell.height, dpr: state.cell.dpr };
}

export function hostGridSize(): GridSize & { w: number; h: number } {
  const host = state.refs?.host;
  if (!host) return { cols: 1, rows: 1, w: 0, h: 0 };
  const { width: w, height: h } = host.getBoundingClientRect();
  return { ...gridFit(w, h, 0, state.cell), w, h };
}

export function autoSplitDirection(paneId: number): "h" | "v" {
  return splitDirectionOf(latestFrame(paneId), state.cell.width, state.cell.height);
}

function activeWorkspace(): { tabId: number; ws: Workspace } | null {
  const active = tabStoreView.active.value;
  if (active?.kind !== "workspace") return null;
  const ws = getWorkspace(active.id);
  return ws ? { tabId: active.id, ws } : null;
}

export function panePadding(): number {
  return state.singlePane ? 0 : PANE_PADDING_PX;
}

function paneRadius(): number {
  if (state.paneRadius === null) {
    const value = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--pane-radius"));
    state.paneRadius = Number.isFinite(value) ? value : DEFAULT_PANE_RADIUS;
  }
  return state.paneRadius;
}

function layoutWorkspace(ws: Workspace, w: number, h: number): void {
  const geo = computeLayout(ws.root, 0, 0, w, h);
  state.dividers = geo.dividers;
  state.splitBoxes = geo.splitBoxes;
  state.terminalPanes = [];
  state.panelPanes = [];
  for (const pane of geo.panes) {
    const leaf = findLeaf(ws.root, pane.tabId);
    const panel = leaf && isPanelLeaf(leaf) ? leaf.origin.panel : undefined;
    if (leaf && panel) {
      state.panelPanes.push({ ...pane, kind: panel.kind, title: leaf.origin.title, seedHostId: panel.seedHostId,
        seedPath: panel.seedPath, seedTargetTabId: panel.seedTargetTabId });
    } else {
      state.terminalPanes.push(pane);
    }
  }
  state.singlePane = geo.panes.length === 1;
  geometryTick.value += 1;
  const device = deviceCell(state.cell);
  for (const pane of state.terminalPanes) {
    const grid = gridFit(pane.w, pane.h, panePadding(), state.cell);
    void backend.resizeTab(pane.tabId, grid.cols, grid.rows, device.width, device.height).catch(() => {});
  }
}

function clearLayout(): void {
  state.terminalPanes = [];
  state.panelPanes = [];
  state.dividers = [];
  state.splitBoxes = new Map();
  state.singlePane = false;
  geometryTick.value += 1;
}

export function relayout(activeTabId: number = tabStoreView.activeId.value): void {
  if (!state.renderer) return;
  const { cols, rows, w, h } = hostGridSize();
  state.renderer.resize(w, h, cols, rows);
  const ws = activeTabId === HOME_TAB_ID ? undefined : getWorkspace(activeTabId);
  if (ws) layoutWorkspace(ws, w, h);
  else clearLayout();
  drawNow();
}

export function updateTheme(theme: Theme): void {
  state.theme = theme;
  state.renderer?.updateTheme(theme);
}

function showCanvas(kind: CanvasKind): void {
  state.canvas = state.refs?.canvases[kind] ?? null;
  liveCanvas.value = kind;
}

/**
 * WebGL2 takes over from the first picture's renderer: built on its own canvas and drawn there in one
 * task, so the next rendering update shows its picture in place of the first one. Where it cannot be
 * had, Canvas 2D goes on drawing.
 */
function upgradeRenderer(refs: SurfaceRefs): void {
  if (state.refs !== refs || state.upgrade !== "asked") return;
  state.upgrade = "none";
  const renderer = upgradedRenderer(refs.canvases.gl, refs.config, state.factories);
  if (!renderer) return;
  if (state.theme) renderer.updateTheme(state.theme);
  state.renderer?.dispose();
  state.renderer = renderer;
  refs.canvases.gl.style.cursor = refs.canvases.quick.style.cursor;
  // The first picture's pixels are not needed again.
  refs.canvases.quick.width = 0;
  refs.canvases.quick.height = 0;
  showCanvas("gl");
  const { cols, rows, w, h } = hostGridSize();
  renderer.resize(w, h, cols, rows);
  drawNow();
}

export function setBodyBackground(rgb: number): void {
  if (rgb === state.lastBodyBg) return;
  state.lastBodyBg = rgb;
  document.body.style.background = hexRgb(rgb);
}

export function scheduleDraw(): void {
  if (state.drawScheduled) return;
  state.drawScheduled = true;
  requestAnimationFrame(() => {
    state.drawScheduled = false;
    drawNow();
  });
}

export function drawNow(): void {
  const renderer = state.renderer;
  const active = activeWorkspace();
  if (!renderer || !active) return;
  frameStages?.drawStarted();
  renderer.beginFrame();
  try {
    for (const pane of state.terminalPanes) drawPane(renderer, pane, pane.tabId === active.ws.focusedTabId);
  } finally {
    renderer.endFrame();
  }
  frameStages?.drawEnded((callback) => requestAnimationFrame(callback));
}

/**
 * The drawn frame reaches the screen in the rendering update that runs this animation frame's
 * callbacks, after their microtasks: what waits for the first picture (the Home views) starts in a
 * task after the next animation frame, so it does not hold that picture back.
 */
function noteTerminalDrawn(): void {
  if (!terminalDrawn) {
    terminalDrawn = true;
    requestAnimationFrame(() => setTimeout(() => (terminalShown.value = true), 0));
  }
  if (state.upgrade === "waiting" && state.refs) {
    state.upgrade = "asked";
    const refs = state.refs;
    requestAnimationFrame(() => setTimeout(() => upgradeRenderer(refs), 0));
  }
}

function drawPane(renderer: TerminalRenderer, pane: PaneBox, focused: boolean): void {
  const stored = latestFrame(pane.tabId);
  if (!stored) return;
  noteTerminalDrawn();
  if (refreshLinkHover(stored) && state.canvas) state.canvas.style.cursor = linkCursor();
  const absolute = paneInputs().selectionOf(pane.tabId);
  const selection = absolute ? toViewportSelection(absolute, stored) : null;
  let frame = underlineHoveredLink(stored);
  if (focused) frame = paneInputs().withPreedit(frame);
  renderer.renderInto(frame, selection, { x: pane.x, y: pane.y, w: pane.w, h: pane.h }, {
    cursor: focused ? "full" : "none",
    cornerRadius: state.singlePane ? 0 : paneRadius(),
    padding: panePadding(),
  });
}

/** The terminal panes of the active workspace with what their overlays show. */
export function paneViews(): PaneView[] {
  const active = activeWorkspace();
  if (!active) return [];
  return state.terminalPanes.map((pane) => ({
    ...pane,
    title: latestFrame(pane.tabId)?.title || "Terminal",
    focused: pane.tabId === active.ws.focusedTabId,
    isLocalTerminal: findLeaf(active.ws.root, pane.tabId)?.origin.kind === "terminal",
  }));
}

export function panelPanes(): PanelPaneBox[] {
  return activeWorkspace() ? state.panelPanes.slice() : [];
}

export function dividers(): DividerBox[] {
  return activeWorkspace() ? state.dividers.slice() : [];
}

export function isSinglePane(): boolean {
  return state.singlePane;
}

/** A point of the page in canvas coordinates, or null when it is outside the canvas. */
function canvasPoint(clientX: number, clientY: number): { x: number; y: number } | null {
  const canvas = state.canvas;
  if (!canvas) return null;
  const r = canvas.getBoundingClientRect();
  if (clientX < r.left || clientX > r.right || clientY < r.top || clientY > r.bottom) return null;
  return { x: clientX - r.left, y: clientY - r.top };
}

function contains(box: Box, x: number, y: number): boolean {
  return x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
}

export function hitTestPaneDrop(clientX: number, clientY: number, excluded: number | null): PaneDropZone | null {
  const active = activeWorkspace();
  const point = active && canvasPoint(clientX, clientY);
  if (!active || !point) return null;
  const pane = [...state.terminalPanes, ...state.panelPanes].find((p) => contains(p, point.x, point.y));
  if (!pane || excluded === pane.tabId || excluded === active.tabId) return null;
  return { slotId: active.tabId, targetPaneTabId: pane.tabId, ...dropSide(pane, point.x, point.y) };
}

export function showDropHighlight(clientX: number, clientY: number, excluded: number | null): void {
  // Drag events report (0, 0) at their end.
  if (clientX === 0 && clientY === 0) return;
  dropHighlight.value = hitTestPaneDrop(clientX, clientY, excluded)?.highlight ?? null;
}

export function clearDropHighlight(): void {
  dropHighlight.value = null;
}

export function isOverTerminalArea(clientX: number, clientY: number): boolean {
  return tabStoreView.activeId.value !== HOME_TAB_ID && canvasPoint(clientX, clientY) !== null;
}

export function dragDivider(splitId: string, event: MouseEvent): void {
  const active = activeWorkspace();
  const box = state.splitBoxes.get(splitId);
  const divider = state.dividers.find((d) => d.splitId === splitId);
  const canvas = state.canvas;
  if (!active || !box || !divider || !canvas) return;
  const r = canvas.getBoundingClientRect();
  const pointer = divider.dir === "h" ? event.clientX - r.left : event.clientY - r.top;
  const root = setRatio(active.ws.root, splitId, dividerDragRatio(box, divider.dir, pointer));
  setWorkspace(active.tabId, { root, focusedTabId: active.ws.focusedTabId });
}
