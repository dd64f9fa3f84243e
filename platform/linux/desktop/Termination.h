#pragma once
// Ending on request: the screen-saver host stops a hosted screen saver with
// SIGTERM (and may exit itself right after, without waiting); a session
// ending or a terminal's Ctrl+C stops a full-screen run with SIGTERM,
// SIGHUP or SIGINT. The run then ends in order (the X server's screen-saver
// timer is given back) before the process dies of that signal.
namespace halvorine::platform {

// Catches SIGTERM, SIGHUP and SIGINT so the run can end in order.
void CatchTermination();
// Asks the kernel to send SIGTERM when the parent process dies.
void EndWithParent();
bool TerminationRequested();
// After the orderly end: dies of the signal that asked for it, so the
// asker sees the end it asked for.
[[noreturn]] void EndByTerminationSignal();

}  // namespace halvorine::platform
