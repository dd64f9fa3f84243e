// The program files as Windows' own tools see them: a 32-bit program that
// can have the whole address space, the version information the settings
// dialog and Explorer show, the icon, and the manifest that declares the
// program aware of the desktop's dots per inch.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "platform/windows/desktop/VersionResource.h"

namespace halvorine::test {
namespace {

const std::string kProgramFolder = HALVORINE_PROGRAM_FOLDER;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a resource of the file holds ("" when there is none).
std::string Resource(const std::string& file, LPCSTR type, LPCSTR name) {
  HMODULE module = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return {};
  std::string out;
  if (HRSRC found = FindResourceA(module, name, type))
    if (HGLOBAL loaded = LoadResource(module, found))
      out.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
  FreeLibrary(module);
  return out;
}

TEST(ProgramFiles, CarryTheirVersionIconAndManifest) {
  for (const char* name : {"Tavrin.scr", "halvorine-import.exe"}) {
    const std::string file = kProgramFolder + "/" + name;
    SCOPED_TRACE(file);
    auto version = platform::ReadVersionResource(file);
    ASSERT_TRUE(version) << "no version information";
    EXPECT_EQ(version->major, 2);
    EXPECT_EQ(version->minor, 0);
    EXPECT_EQ(version->product_name, "Halvorine");
    EXPECT_EQ(version->company_name, "Orrindale");
    EXPECT_EQ(version->file_version, "2.00");
    EXPECT_EQ(version->product_version, "2.00");
    EXPECT_FALSE(version->file_description.empty());

    EXPECT_FALSE(Resource(file, MAKEINTRESOURCEA(14), MAKEINTRESOURCEA(1)).empty()) << "no icon";  // RT_GROUP_ICON
    const std::string manifest = Resource(file, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));  // RT_MANIFEST
    EXPECT_NE(manifest.find("<dpiAware"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"), std::string::npos) << "Windows 10 not declared";
    EXPECT_NE(manifest.find("asInvoker"), std::string::npos);

    // The headers: a 32-bit (i386, PE32) program, large-address aware.
    const std::string bytes = Bytes(file);
    ASSERT_GT(bytes.size(), 0x40u);
    const auto at = [&](std::size_t offset, std::size_t size) {
      std::uint32_t value = 0;
      for (std::size_t i = 0; i < size && offset + i < bytes.size(); ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
      return value;
    };
    const std::uint32_t pe = at(0x3C, 4);
    ASSERT_EQ(at(pe, 4), 0x00004550u) << "no PE signature";
    EXPECT_EQ(at(pe + 4, 2), 0x014Cu) << "not an i386 program";
    EXPECT_EQ(at(pe + 24, 2), 0x010Bu) << "not PE32";
    EXPECT_TRUE(at(pe + 22, 2) & 0x0020) << "not large-address aware";
  }
}

}  // namespace
}  // namespace halvorine::test
