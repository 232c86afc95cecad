#pragma once

#include <string_view>

#include "git/git_status.h"

namespace git {

// Fills branch, upstream, divergence and both change lists of `status` from
// the output of `git status --porcelain=v2 --branch -z`, its bytes as git
// wrote them; paths become path_for_page's text, names lossy UTF-8.
void parse_porcelain_status(std::string_view output, wire::GitStatus::Repo& status);

}  // namespace git
