// Stand-ins for four hooks of the MinGW C run time, linked into the setup executables
// only. The library's versions exist for cases this program does not have; they bring
// along their error reporting (section lookup, printf-style messages to a console that a
// windowed program lacks), their thread bookkeeping and the C signal machinery. Each says
// what it saves: setup_empty (tests/setup) built without it, less its size with it
// (127,488 bytes).
#include <windows.h>

#include <cmath>
#include <cstdlib>

// The linker's list of pseudo-relocations: places where the program refers to data of a
// DLL without going through its import table, which the library's routine patches at
// start-up. The setup links every DLL through import libraries, so the list is empty and
// there is nothing to patch. Should it ever hold an entry, the program stops at once
// (and every test that starts it fails) rather than run with an address unpatched.
// Replaces the library's relocator with its section lookup and messages: saves 4,096 bytes.
extern "C" char __RUNTIME_PSEUDO_RELOC_LIST__;
extern "C" char __RUNTIME_PSEUDO_RELOC_LIST_END__;

extern "C" void _pei386_runtime_relocator(void) {
    if (&__RUNTIME_PSEUDO_RELOC_LIST__ != &__RUNTIME_PSEUDO_RELOC_LIST_END__) std::abort();
}

// The handler that the C library's math functions call on a domain or range error, once
// the program hands it to them; the start-up code does so only for a program that asks
// for the library's debugging handler (_MINGW_INSTALL_DEBUG_MATHERR), which this one does
// not, but it names the handler, so the library's comes along. That one writes a message
// to the standard error stream, which a windowed program does not have, and returns 0 (the
// function's own result and errno stand); this one only returns 0. Saves 1,536 bytes.
extern "C" int _matherr(struct _exception*) { return 0; }

// The run time's thread-local storage support: the start-up code names four of its
// symbols, which bring in its module, and with it the executable's TLS directory and
// section (the loader's per-thread data and callbacks), a callback that resets the
// floating-point unit of each new thread and runs the destructors registered for
// thread-local values. This program has no thread-local variables (single_thread.cpp
// keeps the run time's thread values in plain variables) and registers no destructors, and
// the threads that the system starts in the process never run its code. So the start-up
// code finds no callback to run for the main thread, and the module stays out. A program
// that has a thread_local variable or registers a destructor names the module's other
// symbols and no longer links (duplicate definitions), which shows at once. Saves 2,048
// bytes (a stand-in for the callback alone, with the module linked, saved 1,536).
extern "C" const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback = nullptr;  // extern: not internal as a const
extern "C" {
int __mingw_initltsdrot_force = 0;
int __mingw_initltsdyn_force = 0;
int __mingw_initltssuo_force = 0;
}

// The filter for exceptions that nothing handles (access violations and the like), which
// the start-up code installs, keeping the filter it replaced here. The library's version
// first offers the exception to the handler that the program set with signal() for the
// matching C signal. This program sets none, so each exception goes, as it would there,
// to the filter that was in place before, or on to the system. Saves 1,024 bytes.
extern "C" {
LPTOP_LEVEL_EXCEPTION_FILTER __mingw_oldexcpt_handler = nullptr;
}

extern "C" LONG CALLBACK _gnu_exception_handler(EXCEPTION_POINTERS* exception) {
    return __mingw_oldexcpt_handler != nullptr ? __mingw_oldexcpt_handler(exception) : EXCEPTION_CONTINUE_SEARCH;
}
