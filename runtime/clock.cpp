/*
 * Reads the monotonic steady clock, so setting the wall clock does not disturb a span measured
 * between two counts.
 */
#include "runtime/clock.h"

#include <chrono>
#include <thread>

namespace runtime {

std::uint32_t TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void YieldTimeSlice() {
#ifdef _WIN32
    std::this_thread::yield();
#endif
}

}  // namespace runtime
