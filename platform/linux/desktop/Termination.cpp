#include "platform/linux/desktop/Termination.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace halvorine::platform {
namespace {
volatile std::sig_atomic_t g_terminating_signal = 0;
void OnTerminate(int signal_number) { g_terminating_signal = signal_number; }
}  // namespace

void CatchTermination() {
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal_number, &action, nullptr);
}

void EndWithParent() {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may be gone already (between our start and the call above).
  if (getppid() == 1) g_terminating_signal = SIGTERM;
}

bool TerminationRequested() { return g_terminating_signal != 0; }

void EndByTerminationSignal() {
  int signal_number = g_terminating_signal != 0 ? g_terminating_signal : SIGTERM;
  signal(signal_number, SIG_DFL);
  raise(signal_number);
  _exit(128 + signal_number);  // not reached
}

}  // namespace halvorine::platform
