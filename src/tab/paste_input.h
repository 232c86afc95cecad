#pragma once

#include "tab/tab_engine.h"
#include "tab/writer_queue.h"

namespace tab {

// Every CR LF becomes CR and every other LF becomes CR; bytes without any
// LF come back unchanged.
Bytes normalize_paste_newlines(const Bytes& bytes);

// Removes the bracketed-paste end marker ESC [ 2 0 1 ~ until none is left,
// so pieces that join into a new marker once one is cut out cannot end the
// bracket early either.
Bytes strip_paste_end_marker(const Bytes& bytes);

// The bytes a paste sends: normalized, and bracketed (with end markers
// stripped) when the program turned bracketed paste on.
Bytes paste_bytes(TabEngine& engine, const Bytes& pasted);

}  // namespace tab
