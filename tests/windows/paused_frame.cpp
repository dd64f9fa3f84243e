// Draws the viewer's frame at one angle, paused, through the program's own
// full-screen window and Direct3D 8 device, for comparing the Windows frame
// with the Linux one. Run from a copy of the program folder (the mesh is
// read beside the program). Writes "drawn" to REPORT once the frame is on
// the screen, then keeps it there until ended.
// Usage: paused_frame REPORT ANGLE PICTURE1 PICTURE2 PICTURE3 PICTURE4
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "app/windows/WinPlatform.h"
#include "app/windows/frmMain.h"
#include "viewer/Viewer.h"

int main(int argc, char** argv) {
  if (argc < 7) return 2;
  halvorine::WinPlatform platform;
  halvorine::frmMain window(platform);
  halvorine::Viewer viewer(window);
  for (int i = 0; i < 4; ++i) viewer.state().PanoramaImageTable[0][i] = argv[3 + i];
  window.ShowWindow();
  if (!viewer.Initialise()) return 1;
  viewer.state().RotationAngle = static_cast<float>(std::atof(argv[2]));
  viewer.state().Paused = true;
  viewer.Frame();
  viewer.Frame();  // the first presentation may still be on its way
  std::FILE* report = std::fopen(argv[1], "wb");
  if (!report) return 2;
  std::fputs("drawn\n", report);
  std::fclose(report);
  for (;;) {
    viewer.Frame();
    Sleep(50);
  }
}
