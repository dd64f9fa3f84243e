#pragma once
// The calling thread gives way to the others of the process (the worker
// threads that decode pictures, below the thread that draws: a frame is due
// every 16 ms, a prepared panorama only minutes later). One of the two
// operating-system primitives of the shared floor (with AddressSpace), each
// written for both systems here, as the standard library's own are.

namespace halvorine::platform {

void LowerThisThreadsPriority();

}  // namespace halvorine::platform
