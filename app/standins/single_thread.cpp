// Single-threaded stand-ins for the POSIX thread calls of the statically linked C++ run
// time, linked into the setup executables only.
//
// The compiler's run time is built for programs with threads: the guards of local
// statics, the exception allocator's emergency pool and the per-thread exception state
// lock mutexes, wait on condition variables and keep thread-specific values. Through
// them the whole thread library comes along (thread creation, read-write locks, timed
// waits, its own exception handler), more than a tenth of the program.
//
// The setup runs on one thread: it starts none (nothing in it uses std::thread, the
// thread library or CreateThread), every window procedure and every callback it hands to
// the system (the folder dialog, the shell link object in a single-threaded apartment)
// runs on the thread that created the windows, and threads that the system starts in the
// process never run the program's code. On one thread a mutex has no one to exclude, a
// once-routine needs no race guard, a condition wait has no one to wait for, and a
// thread-specific value is a plain variable. These versions do exactly that.
//
// The run time's record of the exceptions being handled, which it keeps per thread
// (through emulated thread-local storage and a key), is here the one record.
//
// Two time calls of the thread library come here as well, since the library's own
// versions reach its thread object through their sleeps: the zero-length sleep that
// gives the time slice away, and the clock behind std::chrono's steady and system
// clocks, read the same way (the performance counter, the system time).
//
// Should the program ever start a thread, these would race. tests/setup checks that
// the built setup imports none of the calls that start threads (std::thread reaches
// _beginthreadex), so that such a change fails the tests.
//
// Each stand-in below says what it replaces and what it saves: the size of setup_empty
// (tests/setup) built without it, less its size with it (127,488 bytes). A stand-in
// left out never fails the link: the library's object comes in, and its definitions take
// the place of the stand-ins that it also defines, without a word from the linker (which
// is why tests/setup's check exercises each of them).
#include <windows.h>
#include <pthread.h>

#include <cxxabi.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

// Enough for the run time's keys: its emulated thread-local storage takes one.
constexpr pthread_key_t kKeyCount = 8;
pthread_key_t keysCreated = 0;
void* keyValues[kKeyCount] = {};

}  // namespace

// The layout the run time uses: the stack of caught exceptions and the count of those
// thrown and not yet caught.
struct __cxxabiv1::__cxa_eh_globals {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

namespace {
__cxxabiv1::__cxa_eh_globals exceptionState = {};
}  // namespace

// Replace the run time's per-thread record (eh_globals, through emulated thread-local
// storage): save 2,048 bytes (the two together, or the second alone).
__cxxabiv1::__cxa_eh_globals* __cxxabiv1::__cxa_get_globals() noexcept { return &exceptionState; }
__cxxabiv1::__cxa_eh_globals* __cxxabiv1::__cxa_get_globals_fast() noexcept { return &exceptionState; }

extern "C" {

// The routine runs once; if it ends with an exception, a later call runs it again.
// Replaces the thread library's, which brings its thread object: saves 32,256 bytes.
int pthread_once(pthread_once_t* once, void (*routine)(void)) {
    if (*once == PTHREAD_ONCE_INIT) {
        routine();
        *once = PTHREAD_ONCE_INIT + 1;
    }
    return 0;
}

// Replace the thread library's mutex object: save 4,096 bytes (any one of the four left
// out brings it back).
int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t*) {
    *mutex = 0;
    return 0;
}
int pthread_mutex_lock(pthread_mutex_t*) { return 0; }
int pthread_mutex_unlock(pthread_mutex_t*) { return 0; }
int pthread_mutex_destroy(pthread_mutex_t*) { return 0; }

// Replace the thread library's condition variables: save nothing in today's setup, which
// does not link their one caller, the run time's guard of local statics (its own code is
// built without those guards); they keep the thread library out should it come back.
int pthread_cond_broadcast(pthread_cond_t*) { return 0; }
// A wait for another thread to change something: with one thread that would never end
// (for instance a local static whose initialisation needs itself), so the program ends.
int pthread_cond_wait(pthread_cond_t*, pthread_mutex_t*) { std::abort(); }

// Values are never destroyed: the one thread ends with the process. Replace the thread
// library's keys: save nothing in today's setup, whose only user of them, the run time's
// emulated thread-local storage, went with the exception record above. (A setup with a
// thread_local variable would not link: the linker takes that storage's object in after
// link-time optimisation has dropped these; tests/setup calls them directly.)
int pthread_key_create(pthread_key_t* key, void (*)(void*)) {
    if (keysCreated == kKeyCount) return EAGAIN;
    *key = keysCreated++;
    return 0;
}
void* pthread_getspecific(pthread_key_t key) { return key < keysCreated ? keyValues[key] : nullptr; }
int pthread_setspecific(pthread_key_t key, const void* value) {
    if (key >= keysCreated) return EINVAL;
    keyValues[key] = const_cast<void*>(value);
    return 0;
}

// sched_yield and clock_gettime replace the thread library's: save nothing in today's
// setup, which yields and reads the clock through the system calls themselves
// (runtime/win32/win32_clock.cpp); they serve std::this_thread::yield and std::chrono.
int sched_yield(void) {
    ::Sleep(0);
    return 0;
}

int clock_gettime(clockid_t clock, struct timespec* time) {
    constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
    switch (clock) {
    case CLOCK_MONOTONIC: {
        LARGE_INTEGER frequency;
        LARGE_INTEGER count;
        if (!::QueryPerformanceFrequency(&frequency) || !::QueryPerformanceCounter(&count)) break;
        time->tv_sec = static_cast<time_t>(count.QuadPart / frequency.QuadPart);
        time->tv_nsec =
            static_cast<long>(count.QuadPart % frequency.QuadPart * kNanosecondsPerSecond / frequency.QuadPart);
        return 0;
    }
    case CLOCK_REALTIME: {
        // 100-nanosecond units since 1601; the Unix epoch is 11,644,473,600 seconds later.
        constexpr std::int64_t kUnitsPerSecond = 10000000;
        constexpr std::int64_t kEpochUnits = 11644473600LL * kUnitsPerSecond;
        FILETIME now;
        ::GetSystemTimeAsFileTime(&now);
        const std::int64_t units =
            static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) - kEpochUnits;
        time->tv_sec = static_cast<time_t>(units / kUnitsPerSecond);
        time->tv_nsec = static_cast<long>(units % kUnitsPerSecond * 100);
        return 0;
    }
    default:
        break;
    }
    errno = EINVAL;
    return -1;
}

}  // extern "C"
