#include "platform/AddressSpace.h"

#ifdef _WIN32

namespace halvorine::platform {

// Not measured on Windows: what the system reports as free address space in
// a running 32-bit program with its graphics driver loaded was not found
// reliable enough to refuse on (under Wine it refused the first panorama).
bool AddressSpaceAllows(std::uint64_t) { return true; }
void GiveBackAddressSpaceReserve() {}

}  // namespace halvorine::platform

#else

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

namespace halvorine::platform {
namespace {

// Address space only (PROT_NONE, never touched): it costs no memory.
class Reserve {
 public:
  void Hold() {
    std::lock_guard lock(mutex_);
    if (address_ || given_back_) return;
    void* mapped = mmap(nullptr, kAddressSpaceReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped != MAP_FAILED) address_ = mapped;
  }
  void GiveBack() {
    std::lock_guard lock(mutex_);
    given_back_ = true;
    if (address_) munmap(address_, kAddressSpaceReserve);
    address_ = nullptr;
  }

 private:
  std::mutex mutex_;
  void* address_ = nullptr;
  bool given_back_ = false;
};

Reserve& TheReserve() {
  static Reserve reserve;
  return reserve;
}

bool Allows(std::uint64_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  std::uint64_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  if (pages == 0) return true;
  const std::uint64_t used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  return used + bytes + kAddressSpaceMargin <= static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace

bool AddressSpaceAllows(std::uint64_t bytes) {
  TheReserve().Hold();
  if (Allows(bytes)) return true;
  TheReserve().GiveBack();
  return false;
}

void GiveBackAddressSpaceReserve() { TheReserve().GiveBack(); }

}  // namespace halvorine::platform

#endif
