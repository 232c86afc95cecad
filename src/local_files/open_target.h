#pragma once
// What the desktop's opener may be handed. The opener follows any URL it is
// given (javascript:, smb:// shares, mail with files attached), so only
// these pass: an existing local file or folder, named by an absolute path
// or a file:// URI of this machine, and the web and mail links a terminal
// opens (http, https, and mailto without attachments).
#include <string>

#include "lib/result.h"

namespace local_files {

// The text to hand to the opener for `text`: the absolute path of a local
// file (a file:// URI decoded to it), or the web or mail link unchanged.
lib::Result<std::string> open_target(const std::string& text);

// The absolute path of the existing local file or folder that `text` names
// as a path or a file:// URI of this machine.
lib::Result<std::string> local_target(const std::string& text);

}  // namespace local_files
