// Small stand-ins for three pieces of the statically linked C++ run time, so that
// setup.exe stays small. The library's own versions pull in, between them, the symbol
// demangler, printf-style formatting and the standard exception classes with their
// copy-on-write strings; together more than the whole program.
//
// - The terminate handler: the library's prints the exception's demangled type to a
//   console that a windowed program does not have. This one ends the program.
// - The routines the containers and std::function call to raise their errors: out of
//   memory becomes the system's own EOutOfMemory, which the application's handler
//   shows like every other failure; the others are programming errors and end the
//   program at once.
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
