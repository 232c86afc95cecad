// Where a dropdown's list goes: below its button when the list fits there or
// below has the most room, else above it. The height is capped by the room on
// the chosen side, so a list that fits neither way scrolls instead of
// running past the window's edge.

export interface ButtonBox {
  left: number;
  top: number;
  bottom: number;
  width: number;
}

/** A fixed-position box: top for a list below the button, bottom for one above it. */
export interface ListPlace {
  left: number;
  width: number;
  top: number | null;
  bottom: number | null;
  maxHeight: number;
}

const GAP_PX = 4;
const WINDOW_MARGIN_PX = 8;

export function placeDropdownList(
  button: ButtonBox,
  listHeight: number,
  viewportHeight: number,
  heightCap: number,
): ListPlace {
  const below = Math.max(0, viewportHeight - button.bottom - GAP_PX - WINDOW_MARGIN_PX);
  const above = Math.max(0, button.top - GAP_PX - WINDOW_MARGIN_PX);
  const wanted = Math.min(listHeight, heightCap);
  const side = { left: button.left, width: button.width };
  if (wanted <= below || below >= above) {
    return { ...side, top: button.bottom + GAP_PX, bottom: null, maxHeight: Math.min(heightCap, below) };
  }
  return { ...side, top: null, bottom: viewportHeight - button.top + GAP_PX, maxHeight: Math.min(heightCap, above) };
}
