#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"

namespace webdav {

// The name of the sync document inside the collection.
inline constexpr std::string_view kDocumentName = "tolmo-sync.age";

// The collection URL: `url` trimmed, with "/" appended when missing, parsed
// as an absolute http or https URL (the scheme compared after parsing,
// which lower-cases it). Errors are AppError::Other.
lib::Result<std::string> collection_url(std::string_view url);

// The collection URL joined with a member's name (a plain file name).
lib::Result<std::string> member_url(std::string_view url, std::string_view name);

// The collection URL joined with the document's name.
lib::Result<std::string> document_url(std::string_view url);

}  // namespace webdav
