// The setup's run-time stand-ins (app/standins/), linked as in the setup executables:
// the start-up lists run in order, exceptions are thrown, unwound and caught as with the
// library's versions, the library allocator's errors arrive as runtime::EOutOfMemory,
// local statics are made once, keys hold their values, the clock runs, threads that the
// system starts come and go and faults reach the unhandled-exception filters. What ends the program (the terminate
// handler, the library's programming errors, a wait for another thread) and what a
// library's version would turn into a hang or a message (a failed once-routine, a math
// error) runs in a child process, this program started again with the case's index. A
// console program: each case prints its verdict; the exit code is the number of cases
// that failed.
#include <windows.h>
#include <pthread.h>

#include <cxxabi.h>
#include <ext/concurrence.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/standins/exception_record.h"
#include "runtime/clock.h"
#include "runtime/exception.h"

namespace {

int destroyed = 0;

struct TGuard {
    ~TGuard() { ++destroyed; }
};

struct TBase {
    virtual ~TBase() = default;
    int code = 0;
};

struct TDerived : TBase {
    explicit TDerived(int c) : text("derived " + std::to_string(c)) { code = c; }
    std::string text;
};

// Frames with objects to destroy between the throw and the catch.
[[gnu::noinline]] int ThrowFrom(int depth) {
    const TGuard guard;
    if (depth == 0) throw TDerived(42);
    return ThrowFrom(depth - 1) + 1;
}

bool UnwindsThroughFramesWithDestructors() {
    destroyed = 0;
    try {
        ThrowFrom(30);
    } catch (const TDerived& e) {
        return e.code == 42 && e.text == "derived 42" && destroyed == 31;
    }
    return false;
}

bool RethrowsTheSameObject() {
    const TBase* first = nullptr;
    try {
        try {
            ThrowFrom(3);
        } catch (TBase& e) {
            first = &e;
            throw;
        }
    } catch (const TBase& e) {
        return &e == first && e.code == 42;
    }
    return false;
}

bool ThrowsWhileHandling() {
    try {
        try {
            throw runtime::Exception("outer");
        } catch (const std::exception&) {
            try {
                throw 7;
            } catch (int inner) {
                if (inner != 7) return false;
            }
            if (std::uncaught_exceptions() != 0) return false;
            throw TDerived(2);
        }
    } catch (const TBase& e) {
        return e.code == 2;
    }
    return false;
}

bool CrossesTheLibrarysFrames() {
    try {
        const std::function<void()> f = [] { throw runtime::EOutOfMemory(); };
        f();
    } catch (const runtime::Exception& e) {
        return std::string(e.what()) == runtime::EOutOfMemory().what();
    }
    return false;
}

// The library's allocator raises its errors through the stand-ins, as runtime::EOutOfMemory
// (what the application shows as a failure); operator new, the library's own, still
// raises std::bad_alloc when the memory is not there.
bool AllocationsThatCannotBeMetRaiseOutOfMemory() {
    struct TRow {
        const char* what;
        std::size_t count;  // ints asked of std::allocator
    };
    const TRow rows[] = {
        {"more than the allocator's maximum (__throw_bad_alloc)",
         std::allocator_traits<std::allocator<int>>::max_size(std::allocator<int>()) + 1},
        {"more bytes than a size can count (__throw_bad_array_new_length)",
         std::numeric_limits<std::size_t>::max() / sizeof(int) + 1},
    };
    bool ok = true;
    for (const TRow& row : rows) {
        volatile std::size_t count = row.count;
        try {
            int* p = std::allocator<int>().allocate(count);
            std::allocator<int>().deallocate(p, count);
            std::printf("  %s: allocated\n", row.what);
            ok = false;
        } catch (const runtime::EOutOfMemory&) {
        } catch (...) {
            std::printf("  %s: another exception\n", row.what);
            ok = false;
        }
    }
    try {
        std::vector<std::unique_ptr<TGuard>> owned;
        owned.push_back(std::make_unique<TGuard>());
        volatile std::size_t huge = 0x7ff00000u;
        std::vector<char> a(huge);
        std::vector<char> b(huge);
        std::printf("  two vectors of 2 GB: allocated\n");
        return false;  // not reached: the second cannot fit
    } catch (const std::bad_alloc&) {
        return ok;
    }
}

bool ManyThrowsInARow() {
    int caught = 0;
    for (int i = 0; i < 2000; ++i) {
        try {
            ThrowFrom(i % 12);
        } catch (...) {
            ++caught;
        }
    }
    return caught == 2000;
}

// The exception allocator's stand-in keeps room for the run time's record in front of each
// object, of the size in exception_record.h; the run time looks for the record that far in
// front of the object (were it further, the run time would write before the room).
bool ExceptionRecordsAreTheSizeTheRunTimeTakesThemToBe() {
    void* const object = __cxxabiv1::__cxa_allocate_exception(sizeof(int));
    static int someType;  // stands for the type: only stored
    const void* const record =
        __cxxabiv1::__cxa_init_primary_exception(object, reinterpret_cast<std::type_info*>(&someType), nullptr);
    const bool ok = static_cast<const char*>(object) - static_cast<const char*>(record) ==
                    static_cast<std::ptrdiff_t>(standins::kExceptionRecordSize);
    __cxxabiv1::__cxa_free_exception(object);
    return ok;
}

int counter = 0;
int MakeOnce() { return ++counter; }

bool LocalStaticsAreMadeOnce() {
    auto get = [] {
        static const int value = MakeOnce();
        return value;
    };
    return get() == 1 && get() == 1 && counter == 1;
}

// The run time's once-routines (its emulated thread-local storage, its locale and
// exception-allocator set-up) go through pthread_once: a routine that ends with an
// exception leaves the flag unset, so the next call runs it. Run as a child: the thread
// library's version in its place waits for the failed routine for ever.
int onceRuns = 0;
void FailingOnce() {
    ++onceRuns;
    throw runtime::EOutOfMemory();
}
void CountingOnce() { ++onceRuns; }

int OnceRoutinesRunAgainAfterAnException() {
    pthread_once_t once = PTHREAD_ONCE_INIT;
    try {
        pthread_once(&once, FailingOnce);
        return 1;
    } catch (const runtime::EOutOfMemory&) {
    }
    pthread_once(&once, CountingOnce);
    pthread_once(&once, CountingOnce);
    return onceRuns == 2 ? 0 : 1;
}

// The keys of the run time's thread-local values: each holds its own value. (The run
// time's emulated thread-local storage, their only caller, is not exercised through a
// thread_local variable here: the linker takes that object in only after link-time
// optimisation has dropped the stand-ins that the program's own code does not call, and
// the link fails, as it would for a setup that used thread_local.)
bool KeysHoldTheirValues() {
    pthread_key_t first = 0;
    pthread_key_t second = 0;
    int values[2] = {};
    if (pthread_key_create(&first, nullptr) != 0 || pthread_key_create(&second, nullptr) != 0) return false;
    if (pthread_getspecific(first) != nullptr) return false;  // a new key holds nothing
    pthread_setspecific(first, &values[0]);
    pthread_setspecific(second, &values[1]);
    return pthread_getspecific(first) == &values[0] && pthread_getspecific(second) == &values[1] &&
           pthread_setspecific(second + 100, values) == EINVAL;
}

// The run time's guard of a local static (what code built with thread-safe statics calls,
// the library's own among it) locks through the stand-ins' mutex calls: the first acquire asks for the
// initialisation, once it is released later ones do not.
bool GuardsOfLocalStaticsLockAndRelease() {
    static __cxxabiv1::__guard guard;
    if (__cxxabiv1::__cxa_guard_acquire(&guard) != 1) return false;
    __cxxabiv1::__cxa_guard_release(&guard);
    __gnu_cxx::__mutex mutex;  // what the run time locks elsewhere, its exception allocator's pool
    {
        const __gnu_cxx::__scoped_lock lock(mutex);
    }
    const __gnu_cxx::__scoped_lock again(mutex);
    return __cxxabiv1::__cxa_guard_acquire(&guard) == 0;
}

bool TheClocksRun() {
    const auto steady = std::chrono::steady_clock::now();
    const std::uint32_t ticks = runtime::TickCount();
    for (int i = 0; i < 5; ++i) runtime::YieldTimeSlice();
    const auto system = std::chrono::system_clock::now().time_since_epoch();
    // The system clock is past 2020-01-01; the steady one and the tick count go forward.
    return std::chrono::duration_cast<std::chrono::seconds>(system).count() > 1577836800 &&
           std::chrono::steady_clock::now() >= steady && runtime::TickCount() - ticks < 60000;
}

// The start-up code keeps the unhandled-exception filter it replaced here
// (app/standins/mingw_startup.cpp).
extern "C" LPTOP_LEVEL_EXCEPTION_FILTER __mingw_oldexcpt_handler;

int filtered = 0;
LONG CALLBACK CountingFilter(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode != 0xE0000001u) return EXCEPTION_CONTINUE_SEARCH;
    ++filtered;
    return EXCEPTION_CONTINUE_EXECUTION;
}

// A fault that nothing handles goes to the filter that was in place before the start-up
// code's own, which here lets the program go on.
bool UnhandledFaultsReachTheEarlierFilter() {
    const LPTOP_LEVEL_EXCEPTION_FILTER kept = __mingw_oldexcpt_handler;
    __mingw_oldexcpt_handler = CountingFilter;
    ::RaiseException(0xE0000001u, 0, 0, nullptr);
    __mingw_oldexcpt_handler = kept;
    return filtered == 1;
}

// The math functions report a domain error to the hook that the program hands them; the
// start-up code hands over _matherr only when a program asks for the library's debugging
// one, so the case hands it over itself. The library's hook would write about the error to
// the standard error stream; the stand-in is quiet. Run as a child.
extern "C" int _matherr(struct _exception*);

int MathErrorsPassQuietly() {
    __mingw_setusermatherr(_matherr);
    volatile double negative = -1.0;
    return std::isnan(std::log(negative)) && std::isnan(std::sqrt(negative)) ? 0 : 1;
}

// With the heap used up, exceptions are still raised and caught: the out-of-memory error
// (the one the setup raises then), the library's std::bad_alloc, and one raised while
// another is being handled. The exception allocator takes their room from its emergency
// blocks; without them the program would end. Run as a child: it takes all the memory.
int ExceptionsAreRaisedWhenTheHeapIsUsedUp() {
    std::vector<void*> taken;
    taken.reserve(1 << 16);
    for (std::size_t size = std::size_t{1} << 24; size >= 8; size /= 4) {
        while (taken.size() < taken.capacity()) {
            void* const p = std::malloc(size);
            if (p == nullptr) break;
            taken.push_back(p);
        }
    }
    int caught = 0;
    try {
        throw runtime::EOutOfMemory();
    } catch (const runtime::EOutOfMemory&) {
        ++caught;
        try {
            char* volatile kept = new char[64];  // kept: an allocation not used may be left out
            delete[] kept;
        } catch (const std::bad_alloc&) {
            ++caught;
        }
    }
    const bool usedUp = std::malloc(8) == nullptr;
    for (void* p : taken) std::free(p);
    return usedUp && caught == 2 ? 0 : 1;
}

// The loader calls the run time's thread-local-storage callback as a thread that the
// system starts (here, one this check starts) begins and ends.
DWORD WINAPI ReturnSeven(LPVOID) { return 7; }

bool ThreadsThatTheSystemStartsComeAndGo() {
    const HANDLE thread = ::CreateThread(nullptr, 0, ReturnSeven, nullptr, 0, nullptr);
    if (thread == nullptr) return false;
    DWORD code = 0;
    const bool ended = ::WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0 && ::GetExitCodeThread(thread, &code);
    ::CloseHandle(thread);
    return ended && code == 7;
}

// The pseudo-relocation list of a program linked through import libraries is empty, so
// the start-up code's call came back (or nothing here would run) and so does another.
// (The stand-in's stop for a list with entries needs a program with a pseudo-relocation.)
extern "C" void _pei386_runtime_relocator(void);
extern "C" char __RUNTIME_PSEUDO_RELOC_LIST__;
extern "C" char __RUNTIME_PSEUDO_RELOC_LIST_END__;

bool NoPseudoRelocationsToPatch() {
    _pei386_runtime_relocator();
    return &__RUNTIME_PSEUDO_RELOC_LIST__ == &__RUNTIME_PSEUDO_RELOC_LIST_END__;
}

// What ran before main, in the order it ran. The setup's sections (app/standins/
// setup_sections.ld) keep the start-up lists in the order the run time reads them: the C
// run time's list of C initialisers, then its list of C++ initialisers (entries placed
// here in both), then the constructors of global objects; and the constructor list with
// libgcc's registration of the unwind tables run first, so that a constructor may throw
// (this one throws and catches).
char startupLog[8];
std::size_t startupLogLength = 0;
void LogStartup(char step) {
    if (startupLogLength < sizeof startupLog) startupLog[startupLogLength++] = step;
}
int CInitialiser() {
    LogStartup('c');
    return 0;
}
void CxxInitialiser() { LogStartup('x'); }
[[gnu::section(".CRT$XIM"), gnu::used]] int (*const cInitialiserEntry)() = CInitialiser;
[[gnu::section(".CRT$XCM"), gnu::used]] void (*const cxxInitialiserEntry)() = CxxInitialiser;

struct TStartupObject {
    TStartupObject() {
        try {
            throw runtime::EOutOfMemory();
        } catch (const runtime::Exception&) {
            LogStartup('o');
        }
    }
} startupObject;

bool StartupListsAndConstructorsRanInOrder() { return std::string(startupLog, startupLogLength) == "cxo"; }

struct TCase {
    const char* name;
    bool (*run)();
};

const TCase kCases[] = {
    {"start-up lists and constructors ran in order", StartupListsAndConstructorsRanInOrder},
    {"unwinds through frames with destructors", UnwindsThroughFramesWithDestructors},
    {"rethrows the same object", RethrowsTheSameObject},
    {"throws while handling", ThrowsWhileHandling},
    {"crosses the library's frames", CrossesTheLibrarysFrames},
    {"allocations that cannot be met raise out of memory", AllocationsThatCannotBeMetRaiseOutOfMemory},
    {"many throws in a row", ManyThrowsInARow},
    {"exception records are the size the run time takes them to be",
     ExceptionRecordsAreTheSizeTheRunTimeTakesThemToBe},
    {"local statics are made once", LocalStaticsAreMadeOnce},
    {"keys hold their values", KeysHoldTheirValues},
    {"guards of local statics lock and release", GuardsOfLocalStaticsLockAndRelease},
    {"the clocks run", TheClocksRun},
    {"unhandled faults reach the earlier filter", UnhandledFaultsReachTheEarlierFilter},
    {"threads that the system starts come and go", ThreadsThatTheSystemStartsComeAndGo},
    {"no pseudo-relocations to patch", NoPseudoRelocationsToPatch},
};

// What a child case returns when the library's error reached its catch instead of ending
// the program.
constexpr int kCaught = 10;

template <class F>
int CatchAll(F f) {
    try {
        f();
    } catch (...) {
        return kCaught;
    }
    return 0;
}

// The cases run in a child process: each ends the program as abort() does (exit code 3,
// the same standard error output as abort() itself), or, with exit code 0 expected,
// returns 0 with nothing on standard error.
struct TChildCase {
    const char* name;
    int (*run)();
    DWORD exitCode;
};

const TChildCase kChildCases[] = {
    {"abort", []() -> int { std::abort(); }, 3},  // what the others are compared with
    {"an exception that nothing catches ends the program quietly",
     []() -> int { throw runtime::EOutOfMemory(); },
     3},
    {"std::function called empty",
     [] { return CatchAll([] { std::function<void()>()(); }); }, 3},
    {"vector longer than its maximum",
     [] {
         volatile std::size_t count = std::vector<char>().max_size() + 1;
         return CatchAll([&] { const std::vector<char> tooLong(count); });
     },
     3},
    {"string from a null pointer",
     [] {
         const char* volatile none = nullptr;
         return CatchAll([&] { (void)std::string(none); });
     },
     3},
    {"string position past the end", [] { return CatchAll([] { (void)std::string("ab").at(3); }); }, 3},
    {"number out of range", [] { return CatchAll([] { (void)std::stoi("99999999999"); }); }, 3},
    {"not a number", [] { return CatchAll([] { (void)std::stoi("x"); }); }, 3},
    {"a local static whose initialisation waits for itself",
     [] {
         static __cxxabiv1::__guard guard;
         __cxxabiv1::__cxa_guard_acquire(&guard);
         return __cxxabiv1::__cxa_guard_acquire(&guard);  // waits for the first to finish
     },
     3},
    {"math errors pass quietly", MathErrorsPassQuietly, 0},
    {"exceptions are raised when the heap is used up", ExceptionsAreRaisedWhenTheHeapIsUsedUp, 0},
    {"once-routines run again after an exception", OnceRoutinesRunAgainAfterAnException, 0},
};

class THandle {
public:
    explicit THandle(HANDLE handle = nullptr) : handle_(handle) {}
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    ~THandle() { Close(); }
    void Close() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        handle_ = nullptr;
    }
    HANDLE Get() const { return handle_; }
    HANDLE* Out() { return &handle_; }

private:
    HANDLE handle_;
};

struct TChildEnd {
    bool ended = false;  // within the time allowed
    DWORD exitCode = 0;
    std::string errorOutput;
};

// Starts this program again with the case's index and waits for it to end (at most
// 20 seconds: a stand-in missing from a wait would hang), keeping its standard error.
TChildEnd RunChild(std::size_t index) {
    TChildEnd end;
    char path[MAX_PATH];
    if (::GetModuleFileNameA(nullptr, path, MAX_PATH) == 0) return end;
    std::string commandLine = std::string("\"") + path + "\" " + std::to_string(index);
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    THandle readEnd;
    THandle writeEnd;
    if (!::CreatePipe(readEnd.Out(), writeEnd.Out(), &inheritable, 0)) return end;
    ::SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = writeEnd.Get();
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessA(path, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        return end;
    }
    const THandle processHandle(process.hProcess);
    const THandle threadHandle(process.hThread);
    writeEnd.Close();
    end.ended = ::WaitForSingleObject(processHandle.Get(), 20000) == WAIT_OBJECT_0;
    if (!end.ended) {
        ::TerminateProcess(processHandle.Get(), 1);
        return end;
    }
    ::GetExitCodeProcess(processHandle.Get(), &end.exitCode);
    char buffer[512];
    DWORD read = 0;
    while (::ReadFile(readEnd.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        end.errorOutput.append(buffer, read);
    }
    return end;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        const std::size_t index = std::strtoul(argv[1], nullptr, 10);
        return index < std::size(kChildCases) ? kChildCases[index].run() : 100;
    }
    int failed = 0;
    for (const TCase& c : kCases) {
        bool ok = false;
        try {
            ok = c.run();
        } catch (...) {
            ok = false;
        }
        std::printf("%s: %s\n", ok ? "ok" : "FAILED", c.name);
        if (!ok) ++failed;
    }
    std::fflush(stdout);
    const TChildEnd aborted = RunChild(0);
    for (std::size_t i = 0; i < std::size(kChildCases); ++i) {
        const TChildCase& c = kChildCases[i];
        const TChildEnd end = i == 0 ? aborted : RunChild(i);
        const std::string& expectedOutput = c.exitCode == 0 ? std::string() : aborted.errorOutput;
        const bool ok = end.ended && end.exitCode == c.exitCode && end.errorOutput == expectedOutput;
        std::printf("%s: %s (child process)\n", ok ? "ok" : "FAILED", c.name);
        if (!ok) {
            std::printf("  %s, exit code %lu, standard error \"%s\"\n", end.ended ? "ended" : "did not end",
                        static_cast<unsigned long>(end.exitCode), end.errorOutput.c_str());
            ++failed;
        }
    }
    return failed;
}
