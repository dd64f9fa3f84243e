#pragma once
// The inhibitions of the desktop's screen-saver service as this program
// offers it where the session has none (org.freedesktop.ScreenSaver's
// Inhibit and UnInhibit): a cookie per inhibition, each held by the bus
// client that asked for it. Only that client can release it, and all its
// inhibitions go when it leaves the bus.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace halvorine {

class Inhibitors {
 public:
  // More than any desktop needs; a client that asks for more gets refused.
  static constexpr std::size_t kMostInhibitions = 1024;
  static constexpr std::size_t kLongestWords = 256;

  // The new inhibition's cookie (never 0); nothing when there are too many.
  std::optional<std::uint32_t> Add(const std::string& owner, const std::string& application,
                                   const std::string& reason);
  // False when `owner` holds no inhibition with that cookie.
  bool Remove(const std::string& owner, std::uint32_t cookie);
  // Drops everything `owner` holds; how many there were.
  std::size_t RemoveOwner(const std::string& owner);

  bool Any() const { return !held_.empty(); }
  bool Holds(const std::string& owner) const;

 private:
  struct Inhibition {
    std::string owner, application, reason;
  };
  std::map<std::uint32_t, Inhibition> held_;
  std::uint32_t next_cookie_ = 1;
};

}  // namespace halvorine
