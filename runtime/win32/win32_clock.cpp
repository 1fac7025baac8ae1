// The time services on Windows: the performance counter in milliseconds, and the
// kernel's zero-length sleep.
#include <windows.h>

#include <cstdint>

#include "runtime/clock.h"

namespace runtime {

// Whole seconds and the rest of a second apart, as the standard steady clock counts
// them, so that no product overflows whatever the counter's frequency. The rest is
// taken from the quotient (unsigned: the count is never negative), which needs one
// division routine fewer than a quotient and a remainder side by side.
std::uint32_t TickCount() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER count;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&count);
    const auto seconds = static_cast<std::uint64_t>(count.QuadPart) / static_cast<std::uint64_t>(frequency.QuadPart);
    const std::int64_t rest = count.QuadPart - static_cast<std::int64_t>(seconds) * frequency.QuadPart;
    return static_cast<std::uint32_t>(seconds * 1000 + static_cast<std::uint64_t>(rest * 1000 / frequency.QuadPart));
}

void YieldTimeSlice() { ::Sleep(0); }

}  // namespace runtime
