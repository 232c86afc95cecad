// Building blocks for new panes: panel leaves, and the origins and host
// fields of panes made for SSH hosts or adopted from backend tabs.

import type { TabInfo } from "../../backend/wireTypes";
import { newPanelPaneId } from "../../layout/ids";
import { newLeaf, panelDefaultTitle, type LayoutLeaf, type PanelDescriptor, type PaneOrigin } from "../../layout/tree";
import type { HostFields, TabEntry } from "./tabList";

export function hostFieldsOf(origin: PaneOrigin | TabEntry): HostFields {
  const fields: HostFields = {};
  if (origin.hostLabel !== undefined) fields.hostLabel = origin.hostLabel;
  if (origin.hostId !== undefined) fields.hostId = origin.hostId;
  if (origin.disableSftp !== undefined) fields.disableSftp = origin.disableSftp;
  return fields;
}

export function newPanelLeaf(desc: PanelDescriptor, title?: string): LayoutLeaf {
  return newLeaf(newPanelPaneId(), { kind: "panel", title: title || panelDefaultTitle(desc), panel: desc });
}

export function sshPaneOrigin(entry: TabEntry): PaneOrigin {
  return { kind: "ssh", title: entry.title, ...hostFieldsOf(entry) };
}

export function hostFieldsFromTabInfo(info: TabInfo): HostFields {
  if (info.kind !== "ssh") return {};
  const fields: HostFields = {};
  if (info.host_label != null) fields.hostLabel = info.host_label;
  if (info.host_id != null) fields.hostId = info.host_id;
  if (info.disable_sftp != null) fields.disableSftp = info.disable_sftp;
  return fields;
}

export function tabInfoTitle(info: TabInfo): string {
  return info.kind === "ssh" ? info.host_label || `SSH ${info.id}` : `Terminal ${info.id}`;
}

export function originFromTabInfo(info: TabInfo): PaneOrigin {
  if (info.kind === "ssh") return { kind: "ssh", title: tabInfoTitle(info), ...hostFieldsFromTabInfo(info) };
  return { kind: "terminal", title: tabInfoTitle(info) };
}
