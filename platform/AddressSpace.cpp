#include "platform/AddressSpace.h"

#include <mutex>

#ifndef _WIN32
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#endif

namespace halvorine::platform {
namespace {

// Address space only: never touched, so it costs no memory.
class Reserve {
 public:
  void Hold() {
#ifndef _WIN32
    std::lock_guard lock(mutex_);
    if (held_ || given_back_) return;
    address_ = mmap(nullptr, kAddressSpaceReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (address_ == MAP_FAILED) address_ = nullptr;
    held_ = address_ != nullptr;
#endif
  }
  void GiveBack() {
    std::lock_guard lock(mutex_);
    given_back_ = true;
    if (!held_) return;
#ifndef _WIN32
    munmap(address_, kAddressSpaceReserve);
#endif
    held_ = false;
  }

 private:
  std::mutex mutex_;
  void* address_ = nullptr;
  bool held_ = false, given_back_ = false;
};

Reserve& TheReserve() {
  static Reserve reserve;
  return reserve;
}

bool Allows(std::uint64_t bytes) {
#ifdef _WIN32
  // Not measured on Windows: what the system reports as free address space
  // in a running 32-bit program with its graphics driver loaded was not
  // found reliable enough to refuse on.
  (void)bytes;
  return true;
#else
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  std::uint64_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  if (pages == 0) return true;
  const std::uint64_t used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  return used + bytes + kAddressSpaceMargin <= static_cast<std::uint64_t>(limit.rlim_cur);
#endif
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
