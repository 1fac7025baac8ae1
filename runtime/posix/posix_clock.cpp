// The time services on POSIX systems (win32/win32_clock.cpp has Windows' own).
#include "runtime/clock.h"

#include <sched.h>

#include <chrono>

namespace runtime {

std::uint32_t TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void YieldTimeSlice() { ::sched_yield(); }

}  // namespace runtime
