// The picture reader on HEIC files of others (tools/heif_corpus.sh gathers
// them: the HEIF library's own test corpus, valid pictures and damaged files
// sent to its maintainers). Each is read in a child process: whatever the
// file, the reader never takes the process down (the library itself aborts
// on some of them), and every file the library's own converter turns into a
// picture is read as well.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pictures/Picture.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace halvorine::test {
namespace {

enum class Outcome { kRead, kRefused, kCrashed };

Outcome ReadInAChild(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    pictures::Image image;
    std::string error;
    const bool read = pictures::DecodePicture(path, 1024, 1024, &image, &error) && image.width > 0;
    ::_exit(read ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return Outcome::kCrashed;
  return WEXITSTATUS(status) == 0 ? Outcome::kRead : Outcome::kRefused;
}

TEST(HeicFilesOfOthers, NeverCrashTheReaderAndWhatTheLibraryShowsIsRead) {
  const char* corpus = std::getenv("HALVORINE_HEIF_CORPUS");
  ASSERT_TRUE(corpus && std::filesystem::is_directory(corpus)) << "no corpus: run tools/heif_corpus.sh";
  TempDir out;
  int files = 0, shown = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.path().extension() != ".heic") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++files;
    const Outcome ours = ReadInAChild(entry.path().string());
    EXPECT_NE(ours, Outcome::kCrashed);
    // The library's converter, in a process of its own: 0 when it made a picture.
    const std::string converted = out / (name + ".png");
    const bool library_shows =
        Capture("heif-convert '" + entry.path().string() + "' '" + converted + "' >/dev/null 2>&1 && echo shown") == "shown\n";
    if (library_shows) {
      ++shown;
      EXPECT_EQ(ours, Outcome::kRead) << "the library's converter shows it";
    }
    std::cout << name << ": " << (ours == Outcome::kRead ? "read" : ours == Outcome::kRefused ? "refused" : "CRASHED")
              << (library_shows ? " (the library shows it)" : "") << "\n";
  }
  EXPECT_GT(files, 20);
  EXPECT_GT(shown, 0);
}

}  // namespace
}  // namespace halvorine::test
