// The music's filter graph by COM's rules: made, used and released on its
// own thread in its own apartment, whatever threads start, loop and stop the
// music; those threads never enter COM for it.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/windows/media/DirectShowPlayer.h"

namespace halvorine::test {
namespace {

// Whether the calling thread was in no COM apartment (entering one now is a
// first entry); it leaves it again.
bool OutsideCom() {
  const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(entered)) CoUninitialize();
  return entered == S_OK;
}

TEST(MusicGraph, LivesOnItsOwnThreadWhicheverThreadsUseIt) {
  const std::string music = std::string(HALVORINE_PROGRAM_FOLDER) + "/Drennow.mp3";
  std::shared_ptr<platform::MediaGraph> graph;
  bool creator_outside = false;
  std::thread([&] {  // made on one thread, as the viewer's music start does
    graph = platform::DirectShowPlayer().CreateMediaGraph();
    creator_outside = OutsideCom();
  }).join();
  ASSERT_TRUE(graph);
  EXPECT_TRUE(creator_outside) << "the thread that made the graph entered COM";

  bool loaded = false, running = false;
  std::thread([&] {
    loaded = graph->RenderFile(music) && graph->PutVolume(-600) && graph->PutRate(1.0) &&
             graph->PutCurrentPosition(0);
    running = graph->Run();
  }).join();
  ASSERT_TRUE(loaded) << music;
  EXPECT_TRUE(running);

  // Looped from another (the frame loop's).
  double duration = 0, position = -1;
  EXPECT_TRUE(graph->GetDuration(&duration));
  EXPECT_GT(duration, 1.0);
  EXPECT_TRUE(graph->GetCurrentPosition(&position));
  EXPECT_GE(position, 0.0);
  EXPECT_TRUE(graph->PutCurrentPosition(0));
  EXPECT_TRUE(OutsideCom()) << "the thread that used the graph entered COM";

  // Released from a third; that takes its thread with it.
  std::thread([&] {
    EXPECT_TRUE(graph->Stop());
    graph.reset();
    EXPECT_TRUE(OutsideCom());
  }).join();
}

TEST(MusicGraph, AnAddressIsNeverFetched) {
  auto graph = platform::DirectShowPlayer().CreateMediaGraph();
  ASSERT_TRUE(graph);
  EXPECT_FALSE(graph->RenderFile("http://127.0.0.1:9/music.mp3"));
  EXPECT_FALSE(graph->RenderFile(HALVORINE_PROGRAM_FOLDER));  // a folder
}

}  // namespace
}  // namespace halvorine::test
