#pragma once
// The desktop services that the full-screen start and the viewer's end use:
// the system's screen-saver activation, the mouse pointer, the screen size.
#include <string>
#include <vector>

namespace halvorine::platform {

// A rectangle of the screen in the display's own pixels, whatever scaling
// the window toolkit applies.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Off for this session only: nothing is written to the user's profile,
  // and ending the process undoes it too.
  virtual void SetScreenSaverActive(bool active) = 0;
  virtual void ShowCursor(bool show) = 0;
  // In the display's own pixels; positions beyond the primary monitor are
  // clamped to its edges.
  virtual void SetCursorPos(int x, int y) = 0;
  // The primary screen's size in twips (1/1440 inch).
  virtual double ScreenWidthTwips() = 0;
  virtual double ScreenHeightTwips() = 0;
  // The monitors, primary first, in the display's own pixels.
  virtual std::vector<PixelRect> Monitors() = 0;
  // Opens a web address with the desktop's URL handler; the result is not looked at.
  virtual void OpenWebAddress(const std::string& address) = 0;
};

}  // namespace halvorine::platform
