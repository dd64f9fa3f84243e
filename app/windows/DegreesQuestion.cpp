#include "app/windows/DegreesQuestion.h"

#include <commctrl.h>

#include <cstdint>
#include <vector>

namespace halvorine {
namespace {

enum : int { kNumberBox = 100, kSpin = 101 };

// A dialog template, built word by word (DLGTEMPLATE and its items, each
// item on a 4-byte boundary).
class Template {
 public:
  void Word(std::uint16_t w) { words_.push_back(w); }
  void Long(std::uint32_t l) { Word(static_cast<std::uint16_t>(l & 0xFFFF)), Word(static_cast<std::uint16_t>(l >> 16)); }
  void Text(const std::string& text) {
    for (unsigned char c : text) Word(c);  // the texts are ASCII
    Word(0);
  }
  void Align() {
    if (words_.size() % 2) Word(0);
  }
  void Item(DWORD style, short x, short y, short cx, short cy, std::uint16_t id, const char* window_class,
            std::uint16_t atom, const std::string& text) {
    Align();
    Long(style | WS_CHILD | WS_VISIBLE);
    Long(0);  // extended style
    Word(static_cast<std::uint16_t>(x)), Word(static_cast<std::uint16_t>(y));
    Word(static_cast<std::uint16_t>(cx)), Word(static_cast<std::uint16_t>(cy));
    Word(id);
    if (window_class) {
      Text(window_class);
    } else {
      Word(0xFFFF), Word(atom);  // a predefined class
    }
    Text(text);
    Word(0);  // no creation data
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  std::vector<std::uint16_t> words_;
};

constexpr std::uint16_t kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND spin = GetDlgItem(dialog, kSpin);
      SendMessageA(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kNumberBox)), 0);
      SendMessageA(spin, UDM_SETRANGE32, 1, 360);
      SendMessageA(spin, UDM_SETPOS32, 0, l);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(w) == IDOK) {
        BOOL failed = FALSE;
        const LRESULT value = SendMessageA(GetDlgItem(dialog, kSpin), UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
        if (failed || value < 1 || value > 360) {
          MessageBeep(MB_ICONWARNING);  // out of range: the user mends it
          return TRUE;
        }
        EndDialog(dialog, value);
        return TRUE;
      }
      if (LOWORD(w) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

std::optional<int> AskDegreesDialog(HWND owner, const std::string& question, const std::string& title, int guess) {
  Template t;
  t.Long(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  t.Long(0);
  t.Word(6);  // items
  t.Word(0), t.Word(0), t.Word(180), t.Word(70);
  t.Word(0), t.Word(0);  // no menu, the standard class
  t.Text(title);
  t.Word(8), t.Text("MS Shell Dlg");
  t.Item(SS_LEFT, 7, 7, 166, 10, 0xFFFF, nullptr, kStatic, question);
  t.Item(ES_NUMBER | ES_RIGHT | WS_BORDER | WS_TABSTOP, 7, 22, 50, 13, kNumberBox, nullptr, kEdit, "");
  t.Item(UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 57, 22, 10, 13, kSpin, UPDOWN_CLASSA, 0, "");
  t.Item(SS_LEFT, 71, 24, 60, 10, 0xFFFF, nullptr, kStatic, "degrees");
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 69, 48, 50, 14, IDOK, nullptr, kButton, "OK");
  t.Item(BS_PUSHBUTTON | WS_TABSTOP, 123, 48, 50, 14, IDCANCEL, nullptr, kButton, "Cancel");
  const INT_PTR answer =
      DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.Get(), owner, Procedure, static_cast<LPARAM>(guess));
  if (answer < 1 || answer > 360) return std::nullopt;
  return static_cast<int>(answer);
}

}  // namespace halvorine
