// The page's own palette commands: new terminals (with nested placement and
// folder levels), panels, splits, SSH hosts, tab navigation and closing.

import { focusedTerminalCwd, newTerminalTabIn, splitActive } from "../app/appController";
import { requestClosePane, requestCloseTab } from "../app/closeGuards";
import * as backend from "../backend/commandClient";
import { keybindings } from "../keybindings/keybindingStore";
import { HOME_TAB_ID } from "../layout/ids";
import { chooseToOpen } from "../backend/nativeDialogs";
import { openPanelTab } from "../stores/tabs/openTabs";
import { focusedTerminalId } from "../stores/tabs/paneQueries";
import { openPanelInActiveTab } from "../stores/tabs/panelPanes";
import { activateTab } from "../stores/tabs/tabList";
import { tabStoreView } from "../stores/tabs/tabStoreView";
import { defineComponent, h } from "vue";
import TabIcon from "../tabbar/TabIcon.vue";
import type { TabIconName } from "../tabbar/tabIconNames";
import { hostCommands } from "./hostCommands";
import type { PaletteCommand } from "./paletteCommand";

const icon = (name: TabIconName) => defineComponent({ name: `PaletteIcon-${name}`, setup: () => () => h(TabIcon, { name }) });
const ICONS = {
  terminal: icon("terminal"),
  window: icon("window"),
  files: icon("files"),
  git: icon("git"),
  split: icon("split"),
  arrow: icon("arrow"),
  home: icon("home"),
  globe: icon("globe"),
  close: icon("close"),
};

const notHome = () => tabStoreView.activeId.value !== HOME_TAB_ID;
const isWorkspace = () => tabStoreView.active.value?.kind === "workspace";
const shortcut = (id: string) => keybindings.shortcutLabelsById(id) ?? undefined;
const logged = (what: string) => (err: unknown) => console.error(`${what} failed:`, err);

type Placement = "right" | "down" | "tab";
type Folder = "same" | "home" | "pick";

async function chooseFolder(folder: Folder): Promise<string | undefined | null> {
  if (folder === "same") return focusedTerminalCwd();
  if (folder === "home") return undefined;
  const picked = await chooseToOpen({ directory: true, title: "Starting folder" });
  return typeof picked === "string" ? picked : null;
}

async function openPlaced(placement: Placement, folder: Folder): Promise<void> {
  const cwd = await chooseFolder(folder);
  if (cwd === null) return;
  if (placement === "tab") await newTerminalTabIn(cwd);
  else await splitActive(placement === "right" ? "h" : "v", cwd);
}

function folderCommands(placement: Placement): PaletteCommand[] {
  const perform = (folder: Folder) => () => void openPlaced(placement, folder).catch(logged("new terminal"));
  const commands: PaletteCommand[] = [];
  if (notHome()) {
    commands.push({
      id: `terminal.new.${placement}.same`,
      title: "Same Folder",
      subtitle: "The focused terminal's directory",
      keywords: "cwd duplicate here current",
      perform: perform("same"),
    });
  }
  commands.push(
    {
      id: `terminal.new.${placement}.home`,
      title: "Home Directory",
      subtitle: "The default starting folder",
      keywords: "default",
      perform: perform("home"),
    },
    {
      id: `terminal.new.${placement}.pick`,
      title: "Choose Folder…",
      subtitle: "Pick any directory",
      keywords: "browse other custom",
      perform: perform("pick"),
    },
  );
  return commands;
}

function placementCommands(): PaletteCommand[] {
  const level = (placement: Placement) => ({ children: () => folderCommands(placement), childPlaceholder: "Starting folder…" });
  const commands: PaletteCommand[] = [];
  if (notHome()) {
    commands.push(
      {
        id: "terminal.new.right",
        title: "Split Right",
        subtitle: "Beside the focused pane",
        keywords: "workspace pane vertical",
        ...level("right"),
      },
      {
        id: "terminal.new.down",
        title: "Split Down",
        subtitle: "Below the focused pane",
        keywords: "workspace pane horizontal",
        ...level("down"),
      },
    );
  }
  commands.push({ id: "terminal.new.tab", title: "New Tab", subtitle: "A separate terminal tab", ...level("tab") });
  return commands;
}

function tabCommands(): PaletteCommand[] {
  const active = tabStoreView.activeId.value;
  return tabStoreView.tabs.value.map((tab) => ({
    id: `tab.switch.${tab.id}`,
    title: tab.kind === "home" ? "Home" : tab.title || `Tab ${tab.id}`,
    subtitle: tab.id === active ? "Current tab" : undefined,
    perform: () => activateTab(tab.id),
  }));
}

function closeActiveTab(): Promise<void> | undefined {
  const active = tabStoreView.active.value;
  return active ? requestCloseTab(active) : undefined;
}

export function builtinCommands(): PaletteCommand[] {
  return [
    {
      id: "tab.new",
      title: "New Terminal Tab",
      section: "Create",
      icon: ICONS.terminal,
      keywords: "shell spawn",
      shortcut: shortcut("tab.new"),
      perform: () => void newTerminalTabIn().catch(logged("new terminal")),
    },
    {
      id: "terminal.new",
      title: "New Terminal…",
      subtitle: "Choose placement and starting folder",
      section: "Create",
      icon: ICONS.terminal,
      keywords: "shell spawn split pane folder directory cwd same here",
      children: placementCommands,
      childPlaceholder: "Open the terminal where?",
    },
    {
      id: "window.new",
      title: "New Window",
      section: "Create",
      icon: ICONS.window,
      shortcut: shortcut("window.new"),
      perform: () => backend.openNewWindow(),
    },
    {
      id: "panel.files",
      title: "Open File Browser",
      subtitle: "Split a files panel into the current workspace",
      section: "Panels",
      icon: ICONS.files,
      keywords: "sftp folder directory explorer",
      shortcut: shortcut("panel.files"),
      when: notHome,
      perform: () => openPanelInActiveTab("files"),
    },
    {
      id: "panel.git",
      title: "Open Git Panel",
      subtitle: "Split a git panel into the current workspace",
      section: "Panels",
      icon: ICONS.git,
      keywords: "status diff commit branch",
      shortcut: shortcut("panel.git"),
      when: isWorkspace,
      perform: () => openPanelInActiveTab("git"),
    },
    {
      id: "panel.files.tab",
      title: "Open File Browser in New Tab",
      section: "Panels",
      icon: ICONS.files,
      keywords: "sftp folder directory",
      perform: () => openPanelTab({ kind: "files" }),
    },
    {
      id: "panel.git.tab",
      title: "Open Git Panel in New Tab",
      section: "Panels",
      icon: ICONS.git,
      perform: () => openPanelTab({ kind: "git" }),
    },
    {
      id: "panel.files.window",
      title: "Open File Browser in New Window",
      section: "Panels",
      icon: ICONS.files,
      perform: () => backend.openPanelWindow("files"),
    },
    {
      id: "panel.git.window",
      title: "Open Git Panel in New Window",
      section: "Panels",
      icon: ICONS.git,
      perform: () => backend.openPanelWindow("git"),
    },
    {
      id: "layout.split.right",
      title: "Split Right",
      subtitle: "New terminal beside the focused pane",
      section: "Layout",
      icon: ICONS.split,
      keywords: "vertical divide pane",
      shortcut: shortcut("layout.split.right"),
      when: notHome,
      perform: () => splitActive("h"),
    },
    {
      id: "layout.split.down",
      title: "Split Down",
      subtitle: "New terminal below the focused pane",
      section: "Layout",
      icon: ICONS.split,
      keywords: "horizontal divide pane",
      shortcut: shortcut("layout.split.down"),
      when: notHome,
      perform: () => splitActive("v"),
    },
    {
      id: "layout.split.auto",
      title: "New Terminal in Workspace",
      subtitle: "Split the focused pane along its longer side",
      section: "Layout",
      icon: ICONS.split,
      keywords: "auto split pane add terminal workspace",
      shortcut: shortcut("layout.split.auto"),
      when: notHome,
      perform: () => splitActive("auto"),
    },
    {
      id: "ssh.connect",
      title: "Connect to SSH Host…",
      section: "SSH",
      icon: ICONS.globe,
      keywords: "remote server login",
      children: hostCommands,
      childPlaceholder: "Search saved hosts…",
    },
    {
      id: "nav.switch",
      title: "Switch to Tab…",
      section: "Navigate",
      icon: ICONS.arrow,
      keywords: "go jump select",
      children: tabCommands,
      childPlaceholder: "Search open tabs…",
    },
    {
      id: "nav.home",
      title: "Go to Home / Host Manager",
      section: "Navigate",
      icon: ICONS.home,
      keywords: "settings hosts keys start",
      perform: () => activateTab(HOME_TAB_ID),
    },
    {
      id: "tab.close.pane",
      title: "Close Focused Pane",
      section: "Tab",
      icon: ICONS.close,
      danger: true,
      when: () => isWorkspace() && focusedTerminalId() !== null,
      perform: () => requestClosePane(focusedTerminalId()!),
    },
    {
      id: "tab.close",
      title: "Close Tab",
      section: "Tab",
      icon: ICONS.close,
      danger: true,
      shortcut: shortcut("tab.close"),
      when: notHome,
      perform: closeActiveTab,
    },
  ];
}
