#pragma once
// halvorine-idle --add-to-xscreensaver: Halvorine put first into the
// programs: list of ~/.xscreensaver, once, every other byte of the file kept
// and the file as it was kept beside it; without a settings file, one made
// from the system's list as xscreensaver itself would start.
#include <ostream>
#include <string>

namespace halvorine {

// 0 when the list holds Halvorine afterwards; `home` is the user's home folder.
int AddToXScreenSaver(const std::string& home, const std::string& program_folder, std::ostream& out,
                      std::ostream& err);

}  // namespace halvorine
