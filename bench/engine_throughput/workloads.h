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
};

const std::vector<Workload>& workloads();
const Workload* findWorkload(std::string_view name);

}  // namespace bench
