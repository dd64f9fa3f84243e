#pragma once
// Ending on the screen-saver host's request: it stops a hosted screen saver
// with SIGTERM (and may exit itself right after, without waiting).
namespace halvorine::platform {

// Catches SIGTERM so the run can end in order, and asks the kernel to send
// SIGTERM when the parent process dies.
void CatchTermination();
bool TerminationRequested();
// After the orderly end: dies of the same signal, so the host sees the end it asked for.
[[noreturn]] void EndByTerminationSignal();

}  // namespace halvorine::platform
