// Time services of the codec's driver: a millisecond tick count and a zero-length sleep.
#pragma once

#include <cstdint>

namespace runtime {

// Milliseconds since some fixed moment; wraps modulo 2^32.
std::uint32_t TickCount();
// Gives the rest of the thread's time slice to other threads and processes (a zero-length
// sleep on Windows, sched_yield on POSIX). The codec's driver yields once per block read
// and once per block written, so that a long run shares the processor.
void YieldTimeSlice();

}  // namespace runtime
