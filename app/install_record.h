// The install record: what an installation did, kept in the installation folder as
// Uninstall.dat beside the uninstaller (Uninstall.exe), so that the uninstall can undo it
// and a later version can take it over. Portable: read and written through the
// file-system seam.
//
// The file, little-endian, no padding or alignment:
//
//   offset  size  field
//        0     8  Signature   "KIRVREC" followed by 0x1A
//        8     2  Version     1, the format described here; a reader refuses any other
//       10     2  Reserved    0; a reader refuses any other value
//       12     4  Size        the whole file's bytes, this header and the checksum included
//       16     .  ProductId   text: the product's id (its Apps & features key's name)
//                 Title       text: the product's title, as "Quillon 2.03"
//                 Version     text: the product's version
//                 Folder      text: the installation folder as installed
//                 FileCount   4 bytes, then that many files:
//                     Kind    1 byte: 1 written, 2 kept, 3 copy, 4 saved (TFileKind)
//                     Flags   1 byte: 0x01 created, 0x02 backed up, 0x04 erased (written
//                             files only; 0 for the other kinds; backed up and erased
//                             never together)
//                     Size    4 bytes: the bytes the installation left in the file
//                     Crc32   4 bytes: their CRC-32 (runtime/crc32.h)
//                     Name    text: the file, relative to the installation folder
//                     Backup  text: with backed up, where the file that was there went,
//                             relative to the installation folder (Backup\...); else empty
//                 FolderCount 4 bytes, then that many texts: the folders the
//                             installation made (the destination and those above it that
//                             were missing, those below it, Backup and its sub-folders), full
//                             paths, each after the folders it lies in
//                 ShortcutCount 4 bytes, then that many pairs of texts: the shortcut file
//                             (a full path ending in .lnk) and the program it points at
//   Size-4     4  Checksum    CRC-32 of every byte before it
//
// A text is a 2-byte length (at most kMaxRecordText) and that many bytes, no NUL among
// them, in the ANSI code page as every name the setup handles. Names of files and backups
// are relative names that stay inside the folder (codec/entry_names.h) and not empty.
//
// Reading is safe for any bytes: a file larger than kMaxRecordSize is not read; a size,
// signature, version, checksum, count or text that does not fit, a byte after the last
// field, an unknown kind or flag, or a name that leaves the folder makes the record
// damaged (the reason says which), and nothing is allocated that the file's own bytes do
// not cover. A record is written whole beside the old one (Uninstall.dat.new, created as
// a new file) and then renamed over it, so that a crash leaves the old record or the
// new, never half of one; a new file left by a crash gives way to the next save.
//
// What each kind means to the uninstall:
// - written: an entry's file. Removed when it still holds Size bytes with that Crc32
//   (created: the installation made it; without, the run ended before, and a file there
//   is not the installation's); then the file it replaced is put back from Backup.
//   Erased: the file it replaced was removed without a backup; nothing to put back.
// - kept: the product's kept file, left as the user had it; nothing to undo.
// - copy: a copy the installation made in Backup (of the kept file, when backups were
//   wanted); removed when unchanged.
// - saved: a user's file that an upgrade moved into Backup under a name of its own,
//   because the name's own backup holds the file of the first installation: left where
//   it is and named.
//
// Upgrades (a record of the same product id in the destination, TExtraction): the new
// record is the old one merged with what the new run does, so that the uninstall undoes
// both and the first installation's backups are never lost or overwritten:
// - a name the old version wrote whose bytes are still the old version's is the
//   product's: the new file replaces it without a backup, and the old entry's backup (the
//   user's file from before the first installation), or its erasure, stays the one the
//   uninstall undoes;
// - a name the old version wrote that the user changed is the user's: backed up or
//   erased as the run's answer says; its backup becomes the name's backup when the name
//   had none, else it goes to a name of its own (Backup\NAME.~2, ...) and is recorded as
//   saved;
// - the kept file kept: its old entry stays as it was (a written file the user did not
//   change is still removed by the uninstall); a copy goes to a backup name no record
//   entry holds;
// - every backup goes to a name that no entry of the record holds (Backup\NAME first);
// - once the run has completed, each file the old version wrote that the new one does
//   not carry is undone as the uninstall undoes it: removed when unchanged, its backup
//   put back; a changed one stays, is named in the log and stays in the record;
// - folders made and shortcuts are the old record's and the new run's together (a
//   shortcut of the same file: the new one's);
// - a record of another product, or a damaged one, is not merged: the new record
//   replaces it (the log says so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/exception.h"
#include "runtime/file_system.h"

namespace app {

namespace record {
inline constexpr const char* kRecordFile = "Uninstall.dat";
// The new record while it is written, renamed over kRecordFile once complete.
inline constexpr const char* kNewRecordFile = "Uninstall.dat.new";
inline constexpr char kSignature[8] = {'K', 'I', 'R', 'V', 'R', 'E', 'C', 0x1A};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kChecksumSize = 4;
inline constexpr std::size_t kMaxRecordText = 32767;
inline constexpr std::size_t kMaxRecordSize = 64u << 20;
inline constexpr std::uint8_t kFlagCreated = 0x01;
inline constexpr std::uint8_t kFlagBackedUp = 0x02;
inline constexpr std::uint8_t kFlagErased = 0x04;

// Why a record is damaged.
inline constexpr const char* kTooShort = "it is shorter than a record";
inline constexpr const char* kTooLarge = "it is larger than any record";
inline constexpr const char* kNotARecord = "it does not begin as a record";
inline constexpr const char* kOtherVersion = "it is of a format this program does not read";
inline constexpr const char* kSizeDiffers = "its size is not the one it gives";
inline constexpr const char* kChecksumDiffers = "its checksum does not match its bytes";
inline constexpr const char* kFieldDamaged = "a field runs past its end or holds a value no record has";
inline constexpr const char* kUnreadable = "it cannot be read";
}  // namespace record

enum class TFileKind : std::uint8_t { Written = 1, Kept = 2, Copy = 3, Saved = 4 };

// What became of the file that was at a written file's name before.
enum class TReplaced : std::uint8_t { Nothing, BackedUp, Erased };

struct TRecordedFile {
    TFileKind kind = TFileKind::Written;
    std::string name;         // relative to the installation folder
    bool created = false;     // written: the installation made the file
    std::uint32_t size = 0;   // written (created), copy: the bytes left in the file
    std::uint32_t crc = 0;
    TReplaced replaced = TReplaced::Nothing;
    std::string backup;       // replaced BackedUp: where that file went, relative

    bool operator==(const TRecordedFile&) const = default;
};

struct TRecordedShortcut {
    std::string link;    // the shortcut file
    std::string target;  // the program it points at

    bool operator==(const TRecordedShortcut&) const = default;
};

struct TInstallRecord {
    std::string productId;
    std::string title;
    std::string version;
    std::string folder;
    std::vector<TRecordedFile> files;
    std::vector<std::string> folders;  // made, each after the folders it lies in
    std::vector<TRecordedShortcut> shortcuts;

    // Nothing done that the uninstall would undo.
    bool Empty() const { return files.empty() && folders.empty() && shortcuts.empty(); }
    // Notes a folder made, once (names compared as Windows compares them).
    void AddFolder(const std::string& made);
    // Notes the shortcut, replacing one of the same file.
    void AddShortcut(const std::string& link, const std::string& target);

    bool operator==(const TInstallRecord&) const = default;
};

// The record's bytes.
std::string EncodeRecord(const TInstallRecord& record);
// Reads a record's bytes into `record`; null when they are a record, else why not
// (record::kTooShort, ...), with `record` as far as it was read.
const char* DecodeRecord(const std::uint8_t* data, std::size_t size, TInstallRecord& record);

enum class TRecordState { Read, Missing, Damaged };

struct TRecordReading {
    TRecordState state = TRecordState::Missing;
    const char* problem = nullptr;  // Damaged: why
    TInstallRecord record;          // Read: the record
};

// The record in that folder (kRecordFile), read through the file system.
TRecordReading ReadRecord(runtime::IFileSystem& fs, const std::string& folder);

// The record could not be saved: its path and the system's reason.
class ERecordNotSaved : public runtime::Exception {
public:
    ERecordNotSaved(const std::string& path, std::uint32_t error);
};

// Puts `size` bytes into the file `name` of a folder held open, atomically: they go into
// the file `newName` beside it first (one an earlier run left there gives way), which then
// takes the name over the old file (a read-only one included). False with the system's
// error when a step fails; the old file is then as it was and `newName` gone. The record
// and the uninstaller are written so.
bool PutFileIn(runtime::IFileSystem& fs, const runtime::TFolder& held, const char* newName, const char* name,
               const void* data, std::size_t size, std::uint32_t& error);

// Writes the record into that folder (kRecordFile), atomically as described above;
// raises ERecordNotSaved, leaving the old record as it was.
void SaveRecord(runtime::IFileSystem& fs, const std::string& folder, const TInstallRecord& record);

// The size and CRC-32 of what a file holds.
struct TFileDigest {
    std::uint32_t size = 0;
    std::uint32_t crc = 0;
};
// False when the file cannot be read (`error`, when given, gets the system's error).
bool DigestFile(runtime::IFileSystem& fs, const std::string& path, TFileDigest& digest, std::uint32_t* error = nullptr);

// What a file holds compared with the size and CRC-32 a record keeps for it.
enum class TFileMatch { Same, Changed, Missing, Unreadable };
// `error` gets the system's error when the file cannot be read.
TFileMatch MatchFile(runtime::IFileSystem& fs, const std::string& path, std::uint32_t size, std::uint32_t crc,
                     std::uint32_t* error = nullptr);

// The two paths name the same file or folder, as Windows compares names.
bool SamePath(const std::string& a, const std::string& b);

}  // namespace app
