#pragma once
// The program's files on Windows: the program folder from the running
// module, the user's panoramas in the local application data.
#include "platform/Files.h"

namespace halvorine::platform {

class WinFiles final : public Files {
 public:
  std::string ProgramFolder() override;
  bool FileExists(const std::string& path) override;
  NewFile WriteNewFile(const std::string& path, const std::string& bytes) override;
  std::string UserPanoramaFolder() override;
};

}  // namespace halvorine::platform
