// Stand-ins for three kinds of pieces of the statically linked C++ run time, linked into
// the setup executables only (and tests/setup's check of them). The library's own versions
// pull in, between them, the symbol demangler, printf-style formatting and the standard
// exception classes with their copy-on-write strings; together more than the whole
// program. What each saves: setup_empty (tests/setup) built without it, less its size
// with it (127,488 bytes; for the exception allocator, 121,344).
//
// - The terminate handler: the library's prints the exception's demangled type to a
//   console that a windowed program does not have. This one ends the program. Saves
//   77,824 bytes (the demangler).
// - The eight routines the containers, strings and std::function call to raise their
//   errors: out of memory becomes the system's own EOutOfMemory, which the application's
//   handler shows like every other failure; the others are programming errors and end
//   the program at once. The library defines seven of them in one object, which comes in
//   whole for any one that the setup calls and is left out here, and then takes the
//   place of the others too: saves 54,784 bytes for __throw_bad_alloc or
//   __throw_bad_array_new_length, 55,296 for __throw_length_error, __throw_logic_error or
//   __throw_out_of_range_fmt, nothing for __throw_out_of_range and
//   __throw_invalid_argument, which today's setup does not call (56,832 for all eight);
//   __throw_bad_function_call, in an object of its own there, 512.
// - The exception allocator (below).
#include <cxxabi.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/standins/exception_record.h"
#include "runtime/exception.h"

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
[[noreturn]] void __throw_bad_alloc() { throw runtime::EOutOfMemory(); }
[[noreturn]] void __throw_bad_array_new_length() { throw runtime::EOutOfMemory(); }
[[noreturn]] void __throw_bad_function_call() { std::abort(); }
[[noreturn]] void __throw_length_error(const char*) { std::abort(); }
[[noreturn]] void __throw_logic_error(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
[[noreturn]] void __throw_invalid_argument(const char*) { std::abort(); }
}  // namespace std

// The exception allocator: room for each exception object with the run time's record of
// it in front (exception_record.h). The library's version takes the room from the heap
// and, when the heap has none, from an emergency pool of about 64 KB that it allocates at
// start-up, behind a lock; with it come the pool's code, its lock errors and a start-up
// constructor. This one takes the heap's room, else one of a few emergency blocks here,
// each enough for the exceptions the setup raises (a message text and a number) with
// their records: the out-of-memory error, and others raised while it is handled. Past
// those the program ends, as the library's does when its pool is full. Saves 2,048 bytes.
namespace {

constexpr std::size_t kEmergencyBlockCount = 4;
constexpr std::size_t kEmergencyBlockSize = 256;
struct alignas(16) TEmergencyBlock {
    unsigned char bytes[kEmergencyBlockSize];
};
TEmergencyBlock emergencyBlocks[kEmergencyBlockCount];
bool emergencyBlockUsed[kEmergencyBlockCount];

}  // namespace

extern "C" void* __cxxabiv1::__cxa_allocate_exception(std::size_t size) noexcept {
    const std::size_t total = standins::kExceptionRecordSize + size;
    void* room = std::malloc(total);
    for (std::size_t i = 0; room == nullptr && total <= kEmergencyBlockSize && i < kEmergencyBlockCount; ++i) {
        if (!emergencyBlockUsed[i]) {
            emergencyBlockUsed[i] = true;
            room = emergencyBlocks[i].bytes;
        }
    }
    if (room == nullptr) std::terminate();
    std::memset(room, 0, standins::kExceptionRecordSize);
    return static_cast<unsigned char*>(room) + standins::kExceptionRecordSize;
}

extern "C" void __cxxabiv1::__cxa_free_exception(void* object) noexcept {
    unsigned char* const room = static_cast<unsigned char*>(object) - standins::kExceptionRecordSize;
    for (std::size_t i = 0; i < kEmergencyBlockCount; ++i) {
        if (room == emergencyBlocks[i].bytes) {
            emergencyBlockUsed[i] = false;
            return;
        }
    }
    std::free(room);
}
