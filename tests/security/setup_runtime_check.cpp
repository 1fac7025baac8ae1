// The setup's run-time stand-ins (app/single_thread.cpp, app/mingw_startup.cpp), linked
// as in the setup executables: exceptions are thrown, unwound and caught as with the
// library's versions, local statics are made once, the clock runs and faults reach the
// unhandled-exception filters. A console program: each case prints its verdict; the exit
// code is the number of cases that failed.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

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
            throw std::runtime_error("outer");
        } catch (const std::exception&) {
            try {
                throw 7;
            } catch (int inner) {
                if (inner != 7) return false;
            }
            if (std::uncaught_exceptions() != 0) return false;
            throw std::logic_error("second");
        }
    } catch (const std::logic_error& e) {
        return std::string(e.what()) == "second";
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

bool ThrownByTheLibrary() {
    try {
        std::vector<std::unique_ptr<TGuard>> owned;
        owned.push_back(std::make_unique<TGuard>());
        volatile std::size_t huge = 0x7ff00000u;
        std::vector<char> a(huge);
        std::vector<char> b(huge);
        return a.size() + b.size() == 0;  // not reached: the second cannot fit
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const runtime::EOutOfMemory&) {
        return true;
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

int counter = 0;
int MakeOnce() { return ++counter; }

bool LocalStaticsAreMadeOnce() {
    auto get = [] {
        static const int value = MakeOnce();
        return value;
    };
    return get() == 1 && get() == 1 && counter == 1;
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
// (app/mingw_startup.cpp).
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

struct TCase {
    const char* name;
    bool (*run)();
};

const TCase kCases[] = {
    {"unwinds through frames with destructors", UnwindsThroughFramesWithDestructors},
    {"rethrows the same object", RethrowsTheSameObject},
    {"throws while handling", ThrowsWhileHandling},
    {"crosses the library's frames", CrossesTheLibrarysFrames},
    {"thrown by the library", ThrownByTheLibrary},
    {"many throws in a row", ManyThrowsInARow},
    {"local statics are made once", LocalStaticsAreMadeOnce},
    {"the clocks run", TheClocksRun},
    {"unhandled faults reach the earlier filter", UnhandledFaultsReachTheEarlierFilter},
};

}  // namespace

int main() {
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
    return failed;
}
