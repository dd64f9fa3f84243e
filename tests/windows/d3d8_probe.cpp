// Whether this program can load Direct3D 8: exit 0 when d3d8.dll loads and
// gives Direct3DCreate8, 1 when it does not. Built 32-bit and 64-bit, it
// shows that the tests' Wine prefix refuses Direct3D 8 to 64-bit programs,
// as Windows does.
#include <windows.h>
#include <cstdio>

int main() {
  HMODULE d3d8 = LoadLibraryA("d3d8.dll");
  FARPROC create = d3d8 ? GetProcAddress(d3d8, "Direct3DCreate8") : nullptr;
  std::printf("%d-bit: d3d8.dll %s\n", static_cast<int>(sizeof(void*) * 8), create ? "loads" : "does not load");
  return create ? 0 : 1;
}
