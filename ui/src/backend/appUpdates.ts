// The shell's updater: looking up a newer release, downloading and verifying
// it with progress, and installing it.

import { shell, type DownloadEvent, type UpdateInfo } from "../shell";

export type { DownloadEvent, UpdateInfo };

/** The newer release the manifest offers, or null when this one is current. */
export const findUpdate = () => shell().updater.check();
/** Downloads and verifies what the last findUpdate found. */
export const downloadUpdate = (onProgress: (event: DownloadEvent) => void) => shell().updater.download(onProgress);
export const installDownloadedUpdate = () => shell().updater.install();
