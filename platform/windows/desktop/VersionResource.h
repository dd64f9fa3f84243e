#pragma once
// A program file's version information, read through the version API (as
// the settings dialog shows "Version 2.0" and Explorer shows the file).
#include <optional>
#include <string>

namespace halvorine::platform {

struct VersionResource {
  int major = 0, minor = 0;  // of the file version's numbers
  std::string product_name, company_name, file_description, file_version, product_version;
};

// Nothing when the file carries no version information.
std::optional<VersionResource> ReadVersionResource(const std::string& file);
// The running program's own file (ProgramFolder.cpp).
std::string ProgramFile();

}  // namespace halvorine::platform
