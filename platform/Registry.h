#pragma once
// The hierarchical key/value store the settings live in, with the registry's
// calling conventions: keys are opened by root and path, values carry a type
// and raw bytes, every call answers with a status (0 for success).
#include <cstdint>
#include <string>
#include <vector>

namespace halvorine::platform {

using HKey = std::uintptr_t;
using RegStatus = std::int32_t;

inline constexpr HKey kHKeyCurrentUser = 0x80000001u;

// Value types.
inline constexpr std::int32_t kRegNone = 0;
inline constexpr std::int32_t kRegSz = 1;
inline constexpr std::int32_t kRegExpandSz = 2;
inline constexpr std::int32_t kRegBinary = 3;
inline constexpr std::int32_t kRegDword = 4;

// Statuses, with the registry's numbers.
inline constexpr RegStatus kErrorSuccess = 0;
inline constexpr RegStatus kErrorFileNotFound = 2;
inline constexpr RegStatus kErrorAccessDenied = 5;
inline constexpr RegStatus kErrorInvalidHandle = 6;
inline constexpr RegStatus kErrorInvalidParameter = 87;
inline constexpr RegStatus kErrorMoreData = 234;
inline constexpr RegStatus kErrorRegistryIo = 1016;

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens an existing key; *key stays untouched when it does not exist.
  virtual RegStatus OpenKey(HKey root, const std::string& path, HKey* key) = 0;
  // Opens the key, creating every missing part of its path first.
  virtual RegStatus CreateKey(HKey root, const std::string& path, HKey* key) = 0;
  // With data == nullptr only *type and *size are filled in. Otherwise *size
  // is the buffer's size on the way in and the data's size on the way out.
  virtual RegStatus QueryValue(HKey key, const std::string& name, std::int32_t* type,
                               std::uint8_t* data, std::uint32_t* size) = 0;
  virtual RegStatus SetValue(HKey key, const std::string& name, std::int32_t type,
                             const std::uint8_t* data, std::uint32_t size) = 0;
  virtual RegStatus CloseKey(HKey key) = 0;
  // What went wrong with the store itself (damaged and kept aside, only
  // readable, unusable), in words for the user; empty when nothing did.
  virtual std::vector<std::string> Problems() { return {}; }
};

}  // namespace halvorine::platform
