#include "tools/kirv/interrupt.h"

#include <atomic>
#include <cstring>

namespace kirv::interrupt {

namespace {

constexpr std::size_t kPathBytes = 4096;
char paths[kSlots][kPathBytes];
int folders[kSlots];
// Each slot: free, taken while its path is copied in, or used. Atomic, and free of
// locks, since threads take and release slots at once and a signal handler reads them.
enum : int { kFree = 0, kFilling = 1, kUsed = 2 };
std::atomic<int> state[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

int Take(const std::string& path, int folder) {
    if (path.size() >= kPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!state[i].compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(paths[i], path.c_str(), path.size() + 1);
        folders[i] = folder;
        state[i].store(kUsed);
        return i;
    }
    return -1;
}

void Release(int slot) {
    if (slot >= 0 && slot < kSlots) state[slot].store(kFree);
}

const char* PathOf(int slot) { return state[slot].load() == kUsed ? paths[slot] : nullptr; }

int FolderOf(int slot) { return folders[slot]; }

}  // namespace kirv::interrupt
