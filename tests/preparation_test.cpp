// Pictures prepared on worker threads: the same pixels as a decode on the
// spot, taken when ready or waited for, let go of when no longer wanted,
// and an end in the middle of the work that is prompt and leaves no thread.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/graphics/PicturePreparation.h"
#include "support/TempDir.h"

namespace halvorine::test {
namespace {

using namespace d3d;
using namespace std::chrono_literals;

int Threads() {
  int count = 0;
#ifdef _WIN32
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
#else
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
#endif
  return count;
}

class Preparation : public ::testing::Test {
 protected:
  // Made by the build (tests/make_pictures.sh): a picture whose decoding
  // takes a while (6000 x 6000), and a small one.
  static std::string Large() { return std::string(HALVORINE_TEST_PICTURES) + "/plasma6000.jpg"; }
  static std::string Small() { return std::string(HALVORINE_TEST_PICTURES) + "/small.jpg"; }
};

TEST_F(Preparation, GivesThePixelsADecodeOnTheSpotGives) {
  PicturePreparation preparation(2);
  const TextureKey key{Large(), 512, 512};
  preparation.Prepare(key);
  Image prepared, direct;
  std::string error;
  ASSERT_TRUE(preparation.Take(key, &prepared, &error)) << error;  // waits for it
  ASSERT_TRUE(DecodePictureToSize(Large(), 512, 512, &direct, &error)) << error;
  EXPECT_EQ(prepared.rgba, direct.rgba);
  EXPECT_EQ(preparation.StateOf(key), PicturePreparation::State::kUnknown) << "taken: forgotten";

  // A picture nobody asked for is decoded when taken; one that cannot be decoded says so.
  ASSERT_TRUE(preparation.Take({Small(), 16, 16}, &prepared, &error)) << error;
  EXPECT_EQ(prepared.width, 16);
  const TextureKey missing{std::string(HALVORINE_TEST_PICTURES) + "/missing.jpg", 16, 16};
  preparation.Prepare(missing);
  while (preparation.StateOf(missing) == PicturePreparation::State::kPending) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(preparation.StateOf(missing), PicturePreparation::State::kFailed);
  EXPECT_FALSE(preparation.Take(missing, &prepared, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Preparation, TakingWhatIsFinishedNeverWaitsOrDecodes) {
  PicturePreparation preparation(1);
  Image image;
  using Taken = PicturePreparation::Taken;
  EXPECT_EQ(preparation.TakeFinished({Small(), 16, 16}, &image), Taken::kNotYet) << "never asked for: not decoded here";
  const TextureKey large{Large(), 2048, 2048}, small{Small(), 16, 16};
  const TextureKey missing{std::string(HALVORINE_TEST_PICTURES) + "/missing.jpg", 16, 16};
  preparation.Prepare(large);
  preparation.Prepare(small);  // behind the large one on the one thread
  preparation.Prepare(missing);
  EXPECT_EQ(preparation.TakeFinished(small, &image), Taken::kNotYet) << "under way or queued: not waited for";
  auto finished = [&](const TextureKey& key) {
    while (preparation.StateOf(key) == PicturePreparation::State::kPending) std::this_thread::sleep_for(5ms);
  };
  finished(small);
  EXPECT_EQ(preparation.TakeFinished(small, &image), Taken::kPicture);
  EXPECT_EQ(image.width, 16);
  EXPECT_EQ(preparation.StateOf(small), PicturePreparation::State::kUnknown) << "taken: forgotten";
  finished(missing);
  EXPECT_EQ(preparation.TakeFinished(missing, &image), Taken::kFailed);
}

TEST_F(Preparation, PicturesNoLongerWantedAreLetGo) {
  PicturePreparation preparation(1);
  const TextureKey kept{Small(), 32, 32}, dropped{Large(), 1024, 1024};
  preparation.Prepare(dropped);
  preparation.Prepare(kept);
  preparation.Retain({kept});
  EXPECT_EQ(preparation.StateOf(dropped), PicturePreparation::State::kUnknown);
  Image image;
  std::string error;
  ASSERT_TRUE(preparation.Take(kept, &image, &error)) << error;
  EXPECT_EQ(image.width, 32);
}

TEST_F(Preparation, AnEndInTheMiddleIsPromptAndLeavesNoThread) {
  PicturePreparation(1);  // threads a sanitizer starts on the first thread are there before counting
  const int threads_before = Threads();
  auto preparation = std::make_unique<PicturePreparation>(2);
  EXPECT_EQ(Threads(), threads_before + 2);
  for (int i = 0; i < 4; ++i) preparation->Prepare({Large(), 4096 - i, 4096 - i});
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(preparation->StateOf({Large(), 4093, 4093}), PicturePreparation::State::kPending) << "already done";
  auto asked = std::chrono::steady_clock::now();
  preparation.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms) << "the end waited for the decoding";
  EXPECT_EQ(Threads(), threads_before);
}

}  // namespace
}  // namespace halvorine::test
