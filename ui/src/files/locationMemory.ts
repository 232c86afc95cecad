// Where each file browser was when it last unmounted, so that it reopens
// there with its history. Page memory only.

export interface RememberedLocation {
  cwd: string;
  back: string[];
  forward: string[];
}

const locations = new Map<string, RememberedLocation>();

export const LocationMemory = {
  /** The key is the panel's location key, or "sftp:" + the consumer id. */
  read(key: string): RememberedLocation | undefined {
    return locations.get(key);
  },
  write(key: string, location: RememberedLocation): void {
    locations.set(key, { cwd: location.cwd, back: [...location.back], forward: [...location.forward] });
  },
  /** A remembered folder that can no longer be listed. */
  forget(key: string): void {
    locations.delete(key);
  },
};
