// Stand-ins for three hooks of the MinGW C run time's start-up, linked into the setup
// executables only. The library's versions exist for cases this program does not have,
// and bring along their error reporting (section lookup, printf-style messages to a
// console that a windowed program lacks) or their bookkeeping: together about 5 KB.
#include <windows.h>

#include <cmath>
#include <cstdlib>

// The linker's list of pseudo-relocations: places where the program refers to data of a
// DLL without going through its import table, which the library's routine patches at
// start-up. The setup links every DLL through import libraries, so the list is empty and
// there is nothing to patch. Should it ever hold an entry, the program stops at once
// (and every test that starts it fails) rather than run with an address unpatched.
extern "C" char __RUNTIME_PSEUDO_RELOC_LIST__;
extern "C" char __RUNTIME_PSEUDO_RELOC_LIST_END__;

extern "C" void _pei386_runtime_relocator(void) {
    if (&__RUNTIME_PSEUDO_RELOC_LIST__ != &__RUNTIME_PSEUDO_RELOC_LIST_END__) std::abort();
}

// The handler that the C library's math functions call on a domain or range error. The
// library's own writes a message to the standard error stream, which a windowed program
// does not have, and returns 0 (the function's own result and errno stand); so does this.
extern "C" int _matherr(struct _exception*) { return 0; }

// Called by the C run time's thread-local-storage callback as threads start and end. The
// library's version runs the destructors that threads registered for their thread-local
// keys and resets the floating-point unit of each new thread for MinGW code. This
// program runs its code on one thread and registers no such destructors (the thread
// calls are single_thread.cpp's); threads the system starts in the process run only
// system code. So there is nothing to do.
extern "C" WINBOOL __mingw_TLScallback(HANDLE, DWORD, LPVOID) { return TRUE; }
