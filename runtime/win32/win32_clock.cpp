// The time services on Windows: the performance counter in milliseconds, and the
// kernel's zero-length sleep.
#include <windows.h>

#include <cstdint>

#include "runtime/clock.h"

namespace runtime {

// The counter's ticks scaled in floating point: with 53 bits the error stays far below a
// millisecond for as long as a system runs, no product overflows, and there is no 64-bit
// division, whose library routines would take a step of the setup's size. The
// milliseconds wrap modulo 2^32 as the contract says.
std::uint32_t TickCount() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER count;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&count);
    const double milliseconds = static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(milliseconds));
}

void YieldTimeSlice() { ::Sleep(0); }

}  // namespace runtime
