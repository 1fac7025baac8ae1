// The codec's exception classes, each with its one message text.
#pragma once

#include <string>

#include "runtime/exception.h"

namespace codec {

class EUnrecognizedCompressionMethod : public runtime::Exception {
public:
    EUnrecognizedCompressionMethod() : Exception("Unrecognized compression method in header") {}
};

class EInvalidKey : public runtime::Exception {
public:
    EInvalidKey() : Exception("File locked -- valid key required") {}
};

class EBadChecksum : public runtime::Exception {
public:
    EBadChecksum() : Exception("Bad checksum during expansion -- data may be invalid") {}
};

class EInvalidHeader : public runtime::Exception {
public:
    EInvalidHeader() : Exception("Can't recognize compressed file header") {}
};

class EInvalidHeaderArchiveType : public runtime::Exception {
public:
    EInvalidHeaderArchiveType() : Exception("Archive type must be caMulti") {}
};

class EInsufficientDiskSpace : public runtime::Exception {
public:
    explicit EInsufficientDiskSpace(const std::string& path) : Exception("Not enough disk space to expand ", path, "") {}
};

// A library module named to OpenArchiveResource could not be loaded.
class ELibraryNotLoaded : public runtime::Exception {
public:
    explicit ELibraryNotLoaded(const std::string& library) : Exception("Could not load ", library, " DLL") {}
};

}  // namespace codec
