// Stand-ins for two kinds of pieces of the statically linked C++ run time, linked into the
// setup executables only (and tests/setup's check of them). The library's own versions
// pull in, between them, the symbol demangler, printf-style formatting and the standard
// exception classes with their copy-on-write strings; together more than the whole
// program. What each saves: setup_empty (tests/setup) built without it, less its size
// with it (127,488 bytes).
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
#include <cstdlib>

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
