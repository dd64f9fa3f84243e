#pragma once
// Whether the process can still map `bytes` more under its address-space
// limit (Linux: RLIMIT_AS; on Windows always true, for now), with a
// margin left for the libraries' own work. A large request is refused here,
// as out of memory, rather than failing inside a library that may not
// survive a failed allocation of its own (the software GL driver hangs in
// its next frame). True where there is no such limit.
//
// From the first call on, a reserve of address space is held; the first
// refusal gives it back, so that the libraries have room to finish what they
// are doing (the frame on its way) while the run ends through its error path.
#include <cstdint>

namespace halvorine::platform {

inline constexpr std::uint64_t kAddressSpaceMargin = 32ull << 20;
inline constexpr std::uint64_t kAddressSpaceReserve = 64ull << 20;

bool AddressSpaceAllows(std::uint64_t bytes);
// Gives the reserve back: where an allocation has failed (here or inside a
// library), the run is ending through its error path.
void GiveBackAddressSpaceReserve();

}  // namespace halvorine::platform
