#pragma once
// Refuses page statements that reach beyond the app's database: ATTACH and
// DETACH (another file, anywhere) and VACUUM (VACUUM INTO writes a copy to
// any path). Keywords are looked for outside literals, quoted names and
// comments.
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The refused keyword, or nothing when the statement may run.
std::optional<std::string> refused_sql_keyword(std::string_view sql);

}  // namespace shell
