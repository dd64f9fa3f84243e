#pragma once
// The program's files on Linux: the program folder from /proc, the user's
// panoramas under XDG_DATA_HOME.
#include "platform/Files.h"

namespace halvorine::platform {

class LinuxFiles final : public Files {
 public:
  std::string ProgramFolder() override;
  bool FileExists(const std::string& path) override;
  NewFile WriteNewFile(const std::string& path, const std::string& bytes) override;
  std::string UserPanoramaFolder() override;
};

}  // namespace halvorine::platform
