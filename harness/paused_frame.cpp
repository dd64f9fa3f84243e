// Draws one paused frame of a panorama at an angle through the viewer and
// the OpenGL layer, full screen on the harness's window, and saves the
// screen as a PNG: for comparing what the screen shows across changes.
// Usage: halvorine_paused_frame PROGRAM_FOLDER ANGLE OUT.png PICTURE1 PICTURE2 PICTURE3 PICTURE4
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

#include "app/linux/LinuxPlatform.h"
#include "harness/WindowViewerPlatform.h"
#include "platform/linux/desktop/QtApplication.h"
#include "viewer/Viewer.h"

int main(int argc, char** argv) {
  using namespace halvorine;
  if (argc < 8) {
    std::fprintf(stderr, "usage: %s PROGRAM_FOLDER ANGLE OUT.png PICTURE1 PICTURE2 PICTURE3 PICTURE4\n", argv[0]);
    return 2;
  }
  LinuxPlatform system(argc, argv);
  platform::EnsureApplication();
  WindowViewerPlatform window(system, argv[1], false);
  Viewer viewer(window);
  for (int i = 0; i < 4; ++i) viewer.state().PanoramaImageTable[0][i] = argv[4 + i];
  window.ShowWindow();
  if (!viewer.Initialise()) return 1;
  viewer.state().RotationAngle = static_cast<float>(std::atof(argv[2]));
  viewer.state().Paused = true;
  viewer.Frame();
  viewer.Frame();  // the first presentation may still be on its way
  QGuiApplication::sync();
  const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(argv[3], "PNG");
  window.DestroyWindow();
  return saved ? 0 : 1;
}
