#include "platform/windows/store/WinRegistry.h"

#include <windows.h>

namespace halvorine::platform {
namespace {

// Our handles are the registry's own; the predefined root keys are written
// as their 32-bit numbers, which Windows sign-extends on 64-bit systems.
HKEY Native(HKey key) {
  if (key == kHKeyCurrentUser) return HKEY_CURRENT_USER;
  return reinterpret_cast<HKEY>(key);
}

}  // namespace

RegStatus WinRegistry::OpenKey(HKey root, const std::string& path, HKey* key) {
  if (!key) return kErrorInvalidParameter;
  HKEY opened = nullptr;
  LONG status = RegOpenKeyExA(Native(root), path.c_str(), 0, KEY_READ | KEY_WRITE, &opened);
  if (status == ERROR_ACCESS_DENIED) status = RegOpenKeyExA(Native(root), path.c_str(), 0, KEY_READ, &opened);
  if (status == ERROR_SUCCESS) *key = reinterpret_cast<HKey>(opened);
  return status;
}

RegStatus WinRegistry::CreateKey(HKey root, const std::string& path, HKey* key) {
  if (!key) return kErrorInvalidParameter;
  HKEY created = nullptr;
  LONG status = RegCreateKeyExA(Native(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_READ | KEY_WRITE, nullptr, &created, nullptr);
  if (status == ERROR_SUCCESS) *key = reinterpret_cast<HKey>(created);
  return status;
}

RegStatus WinRegistry::QueryValue(HKey key, const std::string& name, std::int32_t* type, std::uint8_t* data,
                                  std::uint32_t* size) {
  DWORD value_type = 0, value_size = size ? *size : 0;
  LONG status = RegQueryValueExA(Native(key), name.c_str(), nullptr, &value_type, data, size ? &value_size : nullptr);
  if (type) *type = static_cast<std::int32_t>(value_type);
  if (size) *size = value_size;
  return status;
}

RegStatus WinRegistry::SetValue(HKey key, const std::string& name, std::int32_t type, const std::uint8_t* data,
                                std::uint32_t size) {
  return RegSetValueExA(Native(key), name.c_str(), 0, static_cast<DWORD>(type), data, size);
}

RegStatus WinRegistry::CloseKey(HKey key) { return RegCloseKey(Native(key)); }

}  // namespace halvorine::platform
