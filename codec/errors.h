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

// An entry name that an archive cannot hold (its length field is 16-bit, signed).
class EEntryNameTooLong : public runtime::Exception {
public:
    EEntryNameTooLong() : Exception("Entry name longer than the 32767 bytes an archive can hold") {}
};

// Entries whose sizes add up past what the archive header's TotalSize can hold.
class EArchiveTotalTooLarge : public runtime::Exception {
public:
    EArchiveTotalTooLarge() : Exception("Entries add up to more than the 2147483647 bytes of an archive's total size") {}
};

// A finished file could not be put over the file of its name (TEntryWriter, writing
// beside and renaming).
class ECannotReplace : public runtime::Exception {
public:
    ECannotReplace() : Exception("the file of this name cannot be replaced; it is left as it was") {}
};

// A symbolic link or junction (or another reparse point) below the folder an entry
// writer writes in, in an entry's path or at its name: it neither follows nor replaces one.
class ELinkInTheWay : public runtime::Exception {
public:
    explicit ELinkInTheWay(const std::string& path)
        : Exception("not extracted: " + path + " is a symbolic link or junction, which extract does not follow or replace") {}
};

// An entry the setup refuses before it touches anything for it: its name would land
// outside the folder it installs into, no Windows file can have it, or an earlier entry
// already has its file. Only a damaged or altered archive holds one.
class EEntryNameRefused : public runtime::Exception {
public:
    EEntryNameRefused(const std::string& name, const char* reason)
        : Exception("Damaged archive: entry " + name + " not installed: " + reason) {}
};

// A library module named to OpenArchiveResource could not be loaded.
class ELibraryNotLoaded : public runtime::Exception {
public:
    explicit ELibraryNotLoaded(const std::string& library) : Exception("Could not load ", library, " DLL") {}
};

}  // namespace codec
