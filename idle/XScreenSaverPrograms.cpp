#include "idle/XScreenSaverPrograms.h"

#include <cctype>

namespace halvorine {
namespace {

// Where the key's value begins: just after "key" at the start of a line.
std::optional<std::size_t> ValueStart(std::string_view text, std::string_view key) {
  for (std::size_t line = 0; line < text.size();) {
    std::size_t at = line;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (text.substr(at, key.size()) == key) return at + key.size();
    std::size_t end = text.find('\n', line);
    if (end == std::string_view::npos) break;
    line = end + 1;
  }
  return std::nullopt;
}

// The logical value from `start`: lines ending in a backslash go on.
std::string LogicalValue(std::string_view text, std::size_t start) {
  std::string value;
  for (std::size_t at = start; at < text.size(); ++at) {
    if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\n') {
      ++at;
      continue;
    }
    if (text[at] == '\n') break;
    value += text[at];
  }
  return value;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

XScreenSaverEntry EntryOf(std::string_view text) {
  XScreenSaverEntry entry;
  text = Trimmed(text);
  if (!text.empty() && text.front() == '-') {
    entry.enabled = false;
    text = Trimmed(text.substr(1));
  }
  // A visual: one word ending in a colon ("GL:", "default-n:").
  std::size_t word_end = text.find_first_of(" \t");
  std::string_view word = text.substr(0, word_end);
  if (!word.empty() && word.back() == ':' && word.find('"') == std::string_view::npos)
    text = Trimmed(word_end == std::string_view::npos ? std::string_view() : text.substr(word_end));
  if (!text.empty() && text.front() == '"') {
    std::size_t close = text.find('"', 1);
    text = Trimmed(close == std::string_view::npos ? std::string_view() : text.substr(close + 1));
  }
  entry.command = std::string(text);
  return entry;
}

}  // namespace

std::optional<std::vector<XScreenSaverEntry>> ProgramsOf(std::string_view text, std::string_view key) {
  std::optional<std::size_t> start = ValueStart(text, key);
  if (!start) return std::nullopt;
  std::string value = LogicalValue(text, *start);
  std::vector<XScreenSaverEntry> entries;
  for (std::size_t at = 0; at <= value.size();) {
    std::size_t end = value.find("\\n", at);
    if (end == std::string::npos) end = value.size();
    XScreenSaverEntry entry = EntryOf(std::string_view(value).substr(at, end - at));
    if (!entry.command.empty()) entries.push_back(std::move(entry));
    at = end + 2;
  }
  return entries;
}

bool RunsHalvorine(const XScreenSaverEntry& entry) {
  std::string_view command = entry.command;
  std::string_view program = command.substr(0, command.find_first_of(" \t"));
  if (!program.empty() && (program.front() == '\'' || program.front() == '"')) {
    // A quoted path (one with spaces): up to the closing quote.
    std::size_t close = command.find(command.front(), 1);
    program = command.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  }
  std::string_view name = program.substr(program.rfind('/') == std::string_view::npos ? 0 : program.rfind('/') + 1);
  return name == "halvorine" || name == "Tavrin.scr";
}

std::optional<std::string> WithProgramAdded(std::string_view text, std::string_view entry) {
  if (auto entries = ProgramsOf(text)) {
    for (const XScreenSaverEntry& existing : *entries)
      if (RunsHalvorine(existing)) return std::nullopt;
  }
  std::string added = std::string("\t\\\n\t\t\t\t") + std::string(entry) + "\t\t\\n";
  std::optional<std::size_t> start = ValueStart(text, "programs:");
  if (!start) {
    std::string result(text);
    if (!result.empty() && result.back() != '\n') result += '\n';
    return result + "programs:" + added + "\n";
  }
  std::string result(text);
  // The list's usual form, "programs:" alone on its line before a
  // backslash: the entry goes on a line of its own below, as the others are.
  std::size_t line_end = text.find('\n', *start);
  std::string_view rest = text.substr(*start, line_end == std::string_view::npos ? 0 : line_end - *start);
  if (!rest.empty() && rest.back() == '\\' && Trimmed(rest.substr(0, rest.size() - 1)).empty()) {
    result.insert(line_end + 1, "\t\t\t\t" + std::string(entry) + "\t\t\\n\\\n");
    return result;
  }
  result.insert(*start, added);
  return result;
}

std::string SettingsFromSystemDefaults(std::string_view app_defaults, std::string_view entry) {
  std::string settings = "# XScreenSaver Preferences File\n# Started from the system's list of screen savers, with Halvorine added.\n";
  if (std::optional<std::size_t> start = ValueStart(app_defaults, "*programs:")) {
    // The whole value, its continuation lines included, as the defaults write it.
    std::size_t end = *start;
    while (end < app_defaults.size()) {
      std::size_t newline = app_defaults.find('\n', end);
      if (newline == std::string_view::npos) {
        end = app_defaults.size();
        break;
      }
      bool continued = newline > 0 && app_defaults[newline - 1] == '\\';
      end = newline + 1;
      if (!continued) break;
    }
    settings += "programs:" + std::string(app_defaults.substr(*start, end - *start));
    if (settings.back() != '\n') settings += '\n';
  }
  std::optional<std::string> added = WithProgramAdded(settings, entry);
  return added ? *added : settings;
}

}  // namespace halvorine
