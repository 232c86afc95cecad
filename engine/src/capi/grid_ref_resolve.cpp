/*
 * Converts between references and pins, comparing a reference's address with the live pages first,
 * so an unmatched address is never dereferenced.
 */
#include "capi/grid_ref_resolve.h"

namespace tvt::capi {

std::optional<Pin> resolveGridRef(const Terminal& terminal, const TvtGridRef* ref) {
  if (!ref || !ref->node) return std::nullopt;
  const PageList& pages = terminal.screen().pages();
  for (PageNode* node = pages.first(); node; node = node->next) {
    if (node != ref->node) continue;
    // The limits are this page's own rows and columns, not the terminal's.
    if (ref->y >= node->page.size.rows || ref->x >= node->page.size.cols) return std::nullopt;
    return Pin{node, ref->y, ref->x};
  }
  return std::nullopt;
}

TvtGridRef gridRefOf(const Pin& pin) {
  TvtGridRef ref{};
  ref.size = sizeof(TvtGridRef);
  ref.node = pin.node;
  ref.x = pin.x;
  ref.y = pin.y;
  return ref;
}

}  // namespace tvt::capi
