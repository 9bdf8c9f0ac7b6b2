#include "shell/heap_setup.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace shell {

namespace {
constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
}  // namespace

void setUpHeap(char** argv) {
  if (const char* tunables = std::getenv(kTunables)) {
    // Ours (set before the re-execution below): glibc has read it at start-up.
    if (std::strcmp(tunables, kHugePages) == 0) unsetenv(kTunables);
    return;
  }
  if (std::getenv("LD_PRELOAD") != nullptr || argv == nullptr || argv[0] == nullptr) return;
  if (setenv(kTunables, kHugePages, 1) != 0) return;
  execv("/proc/self/exe", argv);
  unsetenv(kTunables);  // not re-executed: go on without
}

}  // namespace shell
