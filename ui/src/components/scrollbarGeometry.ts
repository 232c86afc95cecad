export const TRACK_INSET_PX = 4;
export const TRACK_WIDTH_PX = 8;
export const MIN_THUMB_PX = 24;
export const HIDE_DELAY_MS = 1000;

export function thumbLength(trackHeight: number, viewportSize: number, range: number): number {
  const total = viewportSize + range;
  if (total <= 0) return MIN_THUMB_PX;
  return Math.max(MIN_THUMB_PX, Math.floor((trackHeight * viewportSize) / total));
}

export function thumbOffset(position: number, range: number, trackHeight: number, thumb: number): number {
  if (range <= 0) return 0;
  return Math.round((position / range) * Math.max(0, trackHeight - thumb));
}

export function dragPosition(pointerY: number, trackTop: number, grabOffset: number, trackHeight: number, thumb: number, range: number): number {
  const t = (pointerY - trackTop - grabOffset) / Math.max(1, trackHeight - thumb);
  return Math.round(Math.min(1, Math.max(0, t)) * range);
}
