// Events this page sends straight to another window's page; that page hears
// them with listenOwnWindow.

import { shell } from "../shell";

export const emitToWindow = (label: string, event: string, payload: unknown) => shell().emitTo(label, event, payload);
