// halvorine-import: one wide photo made into one of the screen saver's panoramas.
#include <iostream>

#include "platform/ProgramFolder.h"
#include "startup/ImportCommand.h"

int main(int argc, char** argv) {
  return halvorine::RunImportCommand(std::vector<std::string>(argv + 1, argv + argc), halvorine::platform::ProgramFolder(),
                                     halvorine::platform::UserPanoramaFolder(), std::cout, std::cerr);
}
