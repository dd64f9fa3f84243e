#pragma once
// What the Windows program's windows share: the module, pictures from the
// program's resources, the screen's dots per inch.
#include <cstdint>
#include <string>

#include "pictures/Picture.h"

#include <windows.h>

namespace halvorine::platform {

// Resource numbers (Tavrin.rc).
inline constexpr int kIconResource = 1;
inline constexpr int kPreviewPictureResource = 101;
inline constexpr int kBannerPictureResource = 102;
inline constexpr int kDialogPictureResource = 103;

HINSTANCE ProgramInstance();
// Twips (1/1440 inch) per pixel of the screen: 15 at 96 dots per inch.
double TwipsPerPixel();
// A JPEG kept in the program's resources, decoded at its own size.
bool LoadPictureResource(int id, pictures::Image* picture);
// A device-independent bitmap of the picture, for drawing with GDI.
HBITMAP BitmapOf(const pictures::Image& picture);
// Registers a window class once (by name) and answers its name.
const char* WindowClass(const char* name, WNDPROC procedure, HBRUSH background);
// Runs the thread's messages until WM_QUIT; answers its exit code. The
// dialog window (if any) gets its keyboard navigation (Tab, arrows) first.
int RunMessageLoop();
void SetDialogWindow(HWND window);
// The settings dialog's window while it is open (nullptr otherwise): the
// owner of what it opens.
HWND DialogWindow();

}  // namespace halvorine::platform
