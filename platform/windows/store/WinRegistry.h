#pragma once
// The settings store on Windows: the user's registry itself.
#include "platform/Registry.h"

namespace halvorine::platform {

class WinRegistry final : public Registry {
 public:
  RegStatus OpenKey(HKey root, const std::string& path, HKey* key) override;
  RegStatus CreateKey(HKey root, const std::string& path, HKey* key) override;
  RegStatus QueryValue(HKey key, const std::string& name, std::int32_t* type, std::uint8_t* data,
                       std::uint32_t* size) override;
  RegStatus SetValue(HKey key, const std::string& name, std::int32_t type, const std::uint8_t* data,
                     std::uint32_t size) override;
  RegStatus CloseKey(HKey key) override;
};

}  // namespace halvorine::platform
