// The tool's own failures, each with its one message text. Usage errors (a command
// line that asks for something impossible) end the program with status 2, the others
// with status 1.
#pragma once

#include <cstdint>
#include <cstring>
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

// The format locks an archive only with a key greater than 0: any other key would
// leave it unlocked without a word.
class EKeyCannotLock : public EUsage {
public:
    EKeyCannotLock()
        : EUsage("--key: an archive is locked only by a key greater than 0 (1 to 2147483647); "
                 "leave --key out for an unlocked archive") {}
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

// A path to pack that exists but cannot be reached (a link loop, too many open files, ...).
class EInputUnreachable : public runtime::Exception {
public:
    EInputUnreachable(const std::string& path, const std::string& reason) : Exception(path + ": " + reason) {}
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

// A link to a file that lies outside the folder packed: its bytes are no part of it.
class ELinkLeadsOutside : public runtime::Exception {
public:
    explicit ELinkLeadsOutside(const std::string& name)
        : Exception(name + ": cannot be packed: it is a link to a file outside the folder packed "
                           "(-h, --dereference, packs what it leads to)") {}
};

class ENameOutsideCodePage : public runtime::Exception {
public:
    explicit ENameOutsideCodePage(const std::string& name)
        : Exception(name + ": cannot be packed: the name has a character that Windows-1252, the code page of the "
                           "archive's names, cannot hold") {}
};

class EFileChanged : public runtime::Exception {
public:
    explicit EFileChanged(const std::string& name) : Exception(name + ": file changed while it was read") {}
};

// An entry whose method stopped reading its packed data elsewhere than where its
// header says the data ends: what lies in between is no part of the entry as written.
// An entry whose method produces more than its header's expanded size (an RLE entry
// claiming 1 byte may unpack to 254 per two packed bytes): the free-space check and
// the listing would understate it.
class EOutputPastSize : public runtime::Exception {
public:
    EOutputPastSize()
        : Exception("damaged entry: it expands to more than the expanded size its header gives; it is not used") {}
};

class EDamagedEntry : public runtime::Exception {
public:
    EDamagedEntry()
        : Exception("damaged entry: its method read other than the packed size its header gives; it is not used") {}
};

// Known before packing: the archive cannot stay below 2 GiB even if coded data came out
// empty (stored data comes out as large as its files).
class EArchiveWouldNotFit : public runtime::Exception {
public:
    EArchiveWouldNotFit()
        : Exception("with their headers and names (and stored data as large as the files), these files would make "
                    "an archive of 2 GiB or more, more than its format can address") {}
};

class EArchiveTooLarge : public runtime::Exception {
public:
    EArchiveTooLarge() : Exception("the archive would grow past 2 GiB, more than its format can address") {}
};

// decode -n COUNT of an LZH stream that cannot yield COUNT bytes: the decoder would go
// on into bits that no encoder wrote.
class EPackedDataEnds : public runtime::Exception {
public:
    explicit EPackedDataEnds(std::int32_t count)
        : Exception("the packed data ends before " + std::to_string(count) + " bytes") {}
};

class EInputTooLarge : public runtime::Exception {
public:
    EInputTooLarge() : Exception("input is 2 GiB or larger; a packed stream holds less") {}
};

// What the standard streams are called in reports, where a named file has its name.
inline constexpr const char* kStandardInput = "standard input";
inline constexpr const char* kStandardOutput = "standard output";

// A write to standard output or to a named output file failed; `error` is the errno
// value the failed write left (0 when unknown), whose text says why.
class EOutputFailed : public runtime::Exception {
public:
    EOutputFailed(const std::string& where, int error)
        : Exception(where + ": write failed: " + (error != 0 ? std::strerror(error) : "the output was refused")) {}
};

// create does not replace an archive unless asked to.
class EArchiveExists : public runtime::Exception {
public:
    explicit EArchiveExists(const std::string& archive)
        : Exception(archive + ": the archive exists (-f replaces it)") {}
};

// encode and decode do not replace a file unless asked to.
class EOutputExists : public runtime::Exception {
public:
    explicit EOutputExists(const std::string& output) : Exception(output + ": the file exists (-f replaces it)") {}
};

// Packed bytes are no text for a terminal: create - and encode write them to one only
// when forced.
class EPackedToTerminal : public runtime::Exception {
public:
    EPackedToTerminal()
        : Exception("standard output is a terminal: packed data is not written to it "
                    "(name a file, or redirect standard output; -f writes it anyway)") {}
};

// A file that cannot be created, with the reason as the system gives it ("out/x.kirv:
// cannot create the file: No such file or directory").
class ECannotCreate : public runtime::Exception {
public:
    ECannotCreate(const std::string& path, const std::string& reason)
        : Exception(path + ": cannot create the file: " + reason) {}
};

// An archive whose header cannot be read, with the codec's reason ("s.kirv: Can't
// recognize compressed file header").
class EArchiveUnreadable : public runtime::Exception {
public:
    EArchiveUnreadable(const std::string& path, const std::string& reason) : Exception(path + ": " + reason) {}
};

// -C names a file, or a path through one: no entry could be written below it.
class ENotAFolder : public runtime::Exception {
public:
    explicit ENotAFolder(const std::string& path)
        : Exception(path + ": not a folder (-C names the folder to extract under)") {}
};

// Not room on the disk for an entry's file (the host's form of its path).
class ENoRoom : public runtime::Exception {
public:
    explicit ENoRoom(const std::string& path) : Exception("Not enough disk space to expand " + path) {}
};

// verify's DIR is no folder.
class ENoSuchFolder : public runtime::Exception {
public:
    explicit ENoSuchFolder(const std::string& path) : Exception(path + ": no such folder") {}
};

// A file that cannot be opened, with the reason as the system gives it ("nope.kirv: No
// such file or directory").
class ECannotOpen : public runtime::Exception {
public:
    ECannotOpen(const std::string& path, const std::string& reason) : Exception(path + ": " + reason) {}
};

// A program (a file that begins with "MZ") read as a setup that carries no archive.
class ENoArchiveInProgram : public runtime::Exception {
public:
    explicit ENoArchiveInProgram(const std::string& path)
        : Exception(path + ": is a program without an ARCHIVE/DATA resource (no setup's archive to read)") {}
};

// kirv info of an archive that no program carries.
class ENotASetup : public runtime::Exception {
public:
    explicit ENotASetup(const std::string& path)
        : Exception(path + ": is an archive, not a setup program (kirv list reads it)") {}
};

}  // namespace kirv
