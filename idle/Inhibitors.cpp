#include "idle/Inhibitors.h"

namespace halvorine {

std::optional<std::uint32_t> Inhibitors::Add(const std::string& owner, const std::string& application,
                                             const std::string& reason) {
  if (held_.size() >= kMostInhibitions) return std::nullopt;
  // The next free cookie after the last one given, skipping 0 when it wraps.
  while (next_cookie_ == 0 || held_.count(next_cookie_)) ++next_cookie_;
  std::uint32_t cookie = next_cookie_++;
  // Kept for the record only: a client's long words are cut.
  held_[cookie] = Inhibition{owner, application.substr(0, kLongestWords), reason.substr(0, kLongestWords)};
  return cookie;
}

bool Inhibitors::Remove(const std::string& owner, std::uint32_t cookie) {
  auto found = held_.find(cookie);
  if (found == held_.end() || found->second.owner != owner) return false;
  held_.erase(found);
  return true;
}

std::size_t Inhibitors::RemoveOwner(const std::string& owner) {
  return std::erase_if(held_, [&](const auto& entry) { return entry.second.owner == owner; });
}

bool Inhibitors::Holds(const std::string& owner) const {
  for (const auto& [cookie, inhibition] : held_)
    if (inhibition.owner == owner) return true;
  return false;
}

}  // namespace halvorine
