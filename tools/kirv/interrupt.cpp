#include "tools/kirv/interrupt.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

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
std::atomic<bool> stopping{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<int> child{0};

}  // namespace

int Take(const std::string& path, int folder) {
    // The process is ending: this thread waits for it.
    while (stopping.load()) std::this_thread::sleep_for(std::chrono::seconds(1));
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

void Stop() { stopping.store(true); }

void WatchChild(int pid) { child.store(pid); }
int Child() { return child.load(); }

void RemoveAll(void (*remove)(const char* path, int folder)) {
    // A file is created within microseconds of its slot being taken; three looks 20 ms
    // apart leave a thread that was descheduled meanwhile time to finish it.
    for (int look = 0; look < 3; ++look) {
        if (look > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (int i = 0; i < kSlots; ++i)
            if (const char* path = PathOf(i)) remove(path, FolderOf(i));
    }
}

}  // namespace kirv::interrupt
