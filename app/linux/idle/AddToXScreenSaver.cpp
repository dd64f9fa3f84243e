#include "app/linux/idle/AddToXScreenSaver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "ProductInfo.h"
#include "idle/XScreenSaverPrograms.h"

namespace halvorine {
namespace {

namespace fs = std::filesystem;

// Where Debian's xscreensaver keeps its hacks and its defaults.
const char kHackFolder[] = "/usr/libexec/xscreensaver";
const char* const kSystemDefaults[] = {"/etc/X11/app-defaults/XScreenSaver", "/usr/share/X11/app-defaults/XScreenSaver"};

std::optional<std::string> ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return all.str();
}

// Written beside the file and renamed over it, so that a full disk or a
// crash leaves the old file whole.
bool WriteReplacing(const fs::path& path, const std::string& text, mode_t mode, std::string* error) {
  fs::path temporary = path;
  temporary += ".halvorine-new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      *error = "cannot write " + temporary.string();
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  ::chmod(temporary.c_str(), mode);
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    *error = "cannot replace " + path.string() + ": " + ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

// The hack where the package installed it, else the program by its path
// (quoted for the shell xscreensaver hands such commands to).
std::string EntryFor(const std::string& program_folder) {
  fs::path program = fs::path(program_folder) / product::kProgramFile;
  std::error_code ec;
  if (fs::equivalent(fs::path(kHackFolder) / "halvorine", program, ec)) return "GL: \"Halvorine\" halvorine /S";
  std::string path = program.string();
  if (path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+") != std::string::npos) {
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    path = quoted + "'";
  }
  return "GL: \"Halvorine\" " + path + " /S";
}

}  // namespace

int AddToXScreenSaver(const std::string& home, const std::string& program_folder, std::ostream& out,
                      std::ostream& err) {
  if (home.empty() || home.front() != '/') {
    err << "halvorine-idle: HOME names no folder: cannot find ~/.xscreensaver.\n";
    return 1;
  }
  fs::path settings = fs::path(home) / ".xscreensaver";
  // A settings file kept elsewhere and linked (a dotfiles folder): the
  // file it names is changed, the link stays.
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(settings, ec))) {
    settings = fs::canonical(settings, ec);
    if (ec) {
      err << "halvorine-idle: ~/.xscreensaver links to nothing: " << ec.message() << "\n";
      return 1;
    }
  }
  std::string entry = EntryFor(program_folder);
  std::string error;

  if (!fs::exists(settings, ec)) {
    std::optional<std::string> defaults;
    for (const char* path : kSystemDefaults)
      if ((defaults = ReadWhole(path))) break;
    if (!defaults) {
      err << "halvorine-idle: xscreensaver is not installed (no app-defaults/XScreenSaver): nothing to add to.\n";
      return 1;
    }
    if (!WriteReplacing(settings, SettingsFromSystemDefaults(*defaults, entry), 0644, &error)) {
      err << "halvorine-idle: " << error << "\n";
      return 1;
    }
    out << "Made " << settings.string() << " from xscreensaver's list, with Halvorine first.\n";
    return 0;
  }

  std::optional<std::string> text = ReadWhole(settings);
  if (!text) {
    err << "halvorine-idle: cannot read " << settings.string() << "\n";
    return 1;
  }
  std::optional<std::string> added = WithProgramAdded(*text, entry);
  if (!added) {
    out << "Halvorine is in xscreensaver's list already; " << settings.string() << " is unchanged.\n";
    return 0;
  }
  struct stat info {};
  mode_t mode = ::stat(settings.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
  fs::path backup = settings;
  backup += ".before-halvorine";
  if (!WriteReplacing(backup, *text, mode, &error) || !WriteReplacing(settings, *added, mode, &error)) {
    err << "halvorine-idle: " << error << "\n";
    return 1;
  }
  out << "Added Halvorine to xscreensaver's list in " << settings.string() << " (the file as it was: "
      << backup.string() << ").\n";
  return 0;
}

}  // namespace halvorine
