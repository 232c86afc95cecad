// The byte streams the throughput driver feeds: each is what a common kind
// of program output looks like, repeated to the requested size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct Workload {
  std::string_view name;
  std::string (*make)(size_t bytes);
  // Measured as a new user's output arrives: a fresh terminal per run whose
  // scrollback fills for the first time, instead of a warm one.
  bool cold = false;
};

const std::vector<Workload>& workloads();
const Workload* findWorkload(std::string_view name);

}  // namespace bench
