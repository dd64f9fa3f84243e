#include "platform/Registry.h"
#include "platform/windows/store/WinRegistry.h"

namespace halvorine::platform {
namespace {
Registry* g_override = nullptr;
}

Registry& UserRegistry() {
  if (g_override) return *g_override;
  static WinRegistry registry;
  return registry;
}

void SetUserRegistryForTesting(Registry* registry) { g_override = registry; }

}  // namespace halvorine::platform
