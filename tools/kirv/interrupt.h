// The paths (each maybe relative to a folder held open) that TRemovedOnInterrupt (platform.h) names, kept where a signal handler can
// read them: fixed slots of fixed size, each marked used only once its path is whole.
// Any thread may take and release slots.
#pragma once

#include <string>

namespace kirv::interrupt {

// Enough for the archive being written and an entry's file for each of two jobs per
// thread at -j's most (jobs.h), and a few more.
inline constexpr int kSlots = 136;

// A free slot holding `path`, or -1 when none is free or the path is too long. `folder`
// is the platform's handle of the folder that the path is relative to, or kNoFolder.
inline constexpr int kNoFolder = -1;
int Take(const std::string& path, int folder = kNoFolder);
void Release(int slot);
// The path in a used slot, or null; safe in a signal handler.
const char* PathOf(int slot);
// The folder of a used slot's path (read after PathOf gave the path).
int FolderOf(int slot);

// What a handler does first: from then on Take never returns (the process is ending), so
// that no file is begun after the handler looked. A thread that took its slot just before
// may still be creating its file: RemoveAll(remove) calls `remove` with each used slot's
// path and folder, waits long enough for any creation under way to end, and looks again.
// Safe in a signal handler.
void Stop();
void RemoveAll(void (*remove)(const char* path, int folder));

// The child process that the tool waits for (a signer, signing.h), 0 when none: a handler
// ends it and waits for it before it removes the files, so that it writes none of them
// again. Safe in a signal handler.
void WatchChild(int pid);
int Child();

}  // namespace kirv::interrupt
