// Time services of the codec's driver: a millisecond tick count and a zero-length sleep.
#pragma once

#include <cstdint>

namespace runtime {

// Milliseconds since some fixed moment; wraps modulo 2^32.
std::uint32_t TickCount();
// Gives the rest of the thread's time slice to other threads and processes, where that
// serves anyone: on Windows, where the codec's driver yields between blocks so that the
// setup's windows keep answering during a long expansion. On other systems only the
// console tool runs the codec; there it does nothing, since a system call per block can
// give the processor away for a whole time slice on a busy machine.
void YieldTimeSlice();

}  // namespace runtime
