// The run time's record of a thrown exception, which the exception allocator
// (cxx_runtime.cpp) puts in front of each exception object: libstdc++'s
// __cxa_refcounted_exception, a reference count followed by __cxa_exception as the C++
// ABI lays it out, which ends in the unwinder's header. The allocator uses only its size
// (the run time fills it in); tests/setup's check compares that size with where the run
// time looks for the record.
#pragma once

#include <unwind.h>

#include <cstddef>

namespace standins {

struct TCxaException {
    void* exceptionType;
    void (*exceptionDestructor)(void*);
    void (*unexpectedHandler)();
    void (*terminateHandler)();
    TCxaException* nextException;
    int handlerCount;
    int handlerSwitchValue;
    const unsigned char* actionRecord;
    const unsigned char* languageSpecificData;
    _Unwind_Ptr catchTemp;
    void* adjustedPtr;
    _Unwind_Exception unwindHeader;
};

struct TRefcountedException {
    int referenceCount;
    TCxaException exception;
};

inline constexpr std::size_t kExceptionRecordSize = sizeof(TRefcountedException);

}  // namespace standins
