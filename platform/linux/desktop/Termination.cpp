#include "platform/linux/desktop/Termination.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace halvorine::platform {
namespace {
volatile std::sig_atomic_t g_terminate = 0;
void OnTerminate(int) { g_terminate = 1; }
}  // namespace

void CatchTermination() {
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may be gone already (between our start and the call above).
  if (getppid() == 1) g_terminate = 1;
}

bool TerminationRequested() { return g_terminate != 0; }

void EndByTerminationSignal() {
  signal(SIGTERM, SIG_DFL);
  raise(SIGTERM);
  _exit(128 + SIGTERM);  // not reached
}

}  // namespace halvorine::platform
