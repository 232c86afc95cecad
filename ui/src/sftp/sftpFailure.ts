// What a failed listing means for the browser: the consumer is gone or has no
// SFTP ("unavailable"), the connection is down for now ("connecting"), the
// server closed the SFTP channel under a request ("ended"), or an error to show.

import { errorText } from "../backend/errorMarkers";
import { cleanTransferError } from "../files/transfers";

export type SftpFailure = { state: "unavailable" } | { state: "connecting" } | { state: "ended" } | { shown: string };

/** A failure's text as the browser shows it, cleaned like a transfer's. */
export const sftpErrorText = (err: unknown): string => cleanTransferError(errorText(err));

/** The backend's why after "SFTP is not connected: ", if it gave one. */
export function failureReason(cleanText: string): string | null {
  const found = /not connected: (.+)$/is.exec(cleanText);
  return found ? found[1] : null;
}

export function classifySftpFailure(cleanText: string): SftpFailure {
  if (/not available/i.test(cleanText)) return { state: "unavailable" };
  if (/not connected/i.test(cleanText)) return { state: "connecting" };
  if (/server closed the channel/i.test(cleanText)) return { state: "ended" };
  return { shown: cleanText };
}
