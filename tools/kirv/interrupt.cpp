#include "tools/kirv/interrupt.h"

#include <csignal>
#include <cstring>

namespace kirv::interrupt {

namespace {

constexpr std::size_t kPathBytes = 4096;
char paths[kSlots][kPathBytes];
volatile std::sig_atomic_t used[kSlots];

}  // namespace

int Take(const std::string& path) {
    if (path.size() >= kPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (used[i] != 0) continue;
        std::memcpy(paths[i], path.c_str(), path.size() + 1);
        used[i] = 1;
        return i;
    }
    return -1;
}

void Release(int slot) {
    if (slot >= 0 && slot < kSlots) used[slot] = 0;
}

const char* PathOf(int slot) { return used[slot] != 0 ? paths[slot] : nullptr; }

}  // namespace kirv::interrupt
