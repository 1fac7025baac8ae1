// The tool's own failures, each with its one message text. Usage errors (a command
// line that asks for something impossible) end the program with status 2, the others
// with status 1.
#pragma once

#include <string>

#include "runtime/exception.h"

namespace kirv {

// Base of the errors in what the command line asks for.
class EUsage : public runtime::Exception {
protected:
    explicit EUsage(std::string message) : Exception(std::move(message)) {}
};

class ELzhNeedsCount : public EUsage {
public:
    ELzhNeedsCount() : EUsage("decoding LZH needs -n COUNT, the number of bytes to produce") {}
};

class ECountOnlyForLzh : public EUsage {
public:
    ECountOnlyForLzh() : EUsage("-n COUNT applies to -m lzh only: run-length data ends where its input ends") {}
};

class EPathOutsideBase : public EUsage {
public:
    explicit EPathOutsideBase(const std::string& path)
        : EUsage(path + ": a path to pack must lie inside the folder it is taken from (no absolute path, no '..')") {}
};

class EInputNotFound : public runtime::Exception {
public:
    explicit EInputNotFound(const std::string& path) : Exception(path + ": no such file or folder") {}
};

class EInputNotRegular : public runtime::Exception {
public:
    explicit EInputNotRegular(const std::string& path) : Exception(path + ": not a regular file or folder") {}
};

class EFolderUnreadable : public runtime::Exception {
public:
    explicit EFolderUnreadable(const std::string& path) : Exception(path + ": cannot read the folder") {}
};

class EFileTooLarge : public runtime::Exception {
public:
    explicit EFileTooLarge(const std::string& name)
        : Exception(name + ": file is 2 GiB or larger; an archive holds only files below 2 GiB") {}
};

class ETotalTooLarge : public runtime::Exception {
public:
    ETotalTooLarge() : Exception("the files add up to 2 GiB or more; an archive holds at most 2147483647 bytes in all") {}
};

class ENameTooLong : public runtime::Exception {
public:
    explicit ENameTooLong(const std::string& start)
        : Exception(start + "...: name is longer than the 32767 bytes an archive can hold") {}
};

class EUnsafeInputName : public runtime::Exception {
public:
    EUnsafeInputName(const std::string& name, const std::string& reason)
        : Exception(name + ": cannot be packed: " + reason) {}
};

class EFileChanged : public runtime::Exception {
public:
    explicit EFileChanged(const std::string& name) : Exception(name + ": file changed while it was packed") {}
};

// An extracted file could not be renamed over the file of its name (in use, or a folder).
class ECannotReplace : public runtime::Exception {
public:
    ECannotReplace() : Exception("the file of this name cannot be replaced; it is left as it was") {}
};

// A symbolic link or junction (or another reparse point) below the target folder, in
// an entry's path or at its name: extract neither follows nor replaces one.
class ELinkInTheWay : public runtime::Exception {
public:
    explicit ELinkInTheWay(const std::string& path)
        : Exception("not extracted: " + path + " is a symbolic link or junction, which extract does not follow or replace") {}
};

// An entry whose method stopped reading its packed data elsewhere than where its
// header says the data ends: what lies in between is no part of the entry as written.
class EDamagedEntry : public runtime::Exception {
public:
    EDamagedEntry()
        : Exception("damaged entry: its method read other than the packed size its header gives; it is not used") {}
};

class EArchiveTooLarge : public runtime::Exception {
public:
    EArchiveTooLarge() : Exception("the archive would grow past 2 GiB, more than its format can address") {}
};

class EInputTooLarge : public runtime::Exception {
public:
    EInputTooLarge() : Exception("input is 2 GiB or larger; a packed stream holds less") {}
};

}  // namespace kirv
