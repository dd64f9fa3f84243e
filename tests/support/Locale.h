#pragma once
// A locale with a decimal comma, made for the tests by the build (localedef
// into the build folder), so that no machine needs it installed.
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace halvorine::test {

inline constexpr const char* kDecimalCommaLocale = "de_DE.UTF-8";

inline std::string TestLocalePath() { return HALVORINE_TEST_LOCPATH; }

// The environment entries that start a program in that locale.
inline std::vector<std::string> DecimalCommaEnvironment() {
  return {"LOCPATH=" + TestLocalePath(), std::string("LC_ALL=") + kDecimalCommaLocale};
}

// This process in the given locale ("C" or kDecimalCommaLocale) for a scope,
// as the window toolkit's start sets it. Check ok() before relying on it.
class ScopedLocale {
 public:
  explicit ScopedLocale(const std::string& name) {
    ::setenv("LOCPATH", TestLocalePath().c_str(), 1);
    ok_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, "C"); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace halvorine::test
