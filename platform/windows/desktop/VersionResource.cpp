#include "platform/windows/desktop/VersionResource.h"

#include <vector>

#include <windows.h>

namespace halvorine::platform {
namespace {

// One text of the version information's first translation.
std::string Text(const std::vector<char>& block, const char* translation, const char* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::string path = std::string("\\StringFileInfo\\") + translation + "\\" + name;
  if (!VerQueryValueA(block.data(), path.c_str(), &value, &length) || !value || length == 0) return {};
  const auto* text = static_cast<const char*>(value);
  std::string out(text, length);
  out.resize(out.find('\0') == std::string::npos ? out.size() : out.find('\0'));
  return out;
}

}  // namespace

std::optional<VersionResource> ReadVersionResource(const std::string& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(file.c_str(), 0, size, block.data())) return std::nullopt;
  void* fixed = nullptr;
  UINT fixed_length = 0;
  if (!VerQueryValueA(block.data(), "\\", &fixed, &fixed_length) || fixed_length < sizeof(VS_FIXEDFILEINFO))
    return std::nullopt;
  const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  VersionResource version;
  version.major = HIWORD(numbers->dwFileVersionMS);
  version.minor = LOWORD(numbers->dwFileVersionMS);
  // The texts, in the language and code page the file names first.
  struct Translation {
    WORD language, code_page;
  }* translations = nullptr;
  UINT translations_length = 0;
  if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                     &translations_length) &&
      translations && translations_length >= sizeof(Translation)) {
    char translation[9];
    wsprintfA(translation, "%04x%04x", translations[0].language, translations[0].code_page);
    version.product_name = Text(block, translation, "ProductName");
    version.company_name = Text(block, translation, "CompanyName");
    version.file_description = Text(block, translation, "FileDescription");
    version.file_version = Text(block, translation, "FileVersion");
    version.product_version = Text(block, translation, "ProductVersion");
  }
  return version;
}

}  // namespace halvorine::platform
