// What a failed listing means for the browser: the consumer is gone or has no
// SFTP ("unavailable"), the connection is down for now ("connecting"), or an
// error to show.

export type SftpFailure = { state: "unavailable" } | { state: "connecting" } | { shown: string };

export function classifySftpFailure(cleanText: string): SftpFailure {
  if (/not available/i.test(cleanText)) return { state: "unavailable" };
  if (/not connected/i.test(cleanText)) return { state: "connecting" };
  return { shown: cleanText };
}
