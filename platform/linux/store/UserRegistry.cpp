#include "platform/Registry.h"
#include "platform/linux/store/SqliteRegistry.h"

namespace halvorine::platform {
namespace {
Registry* g_override = nullptr;
}

Registry& UserRegistry() {
  if (g_override) return *g_override;
  // Opened on first use, so that XDG_CONFIG_HOME is read when settings are
  // first needed rather than at static initialisation.
  static SqliteRegistry registry(DefaultRegistryPath());
  return registry;
}

void SetUserRegistryForTesting(Registry* registry) { g_override = registry; }

}  // namespace halvorine::platform
