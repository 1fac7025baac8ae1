// The install record: its bytes as described, the round trip through them and through
// the memory file system, every damaged form a table of cut, flipped and forged records
// brings (each refused with its reason, none read as a record), the atomic save (a crash
// or a full disk leaves the old record readable), and the comparison of a file with what
// the record keeps for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/install_record.h"
#include "runtime/crc32.h"
#include "runtime/memory/memory_file_system.h"

namespace {

using app::TFileKind;
using app::TInstallRecord;
using app::TRecordedFile;
using app::TReplaced;
namespace record = app::record;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::uint32_t CrcOf(const std::string& text) { return runtime::Crc32(text.data(), text.size()); }

// A record with every kind of file, folders and a shortcut; names in Windows-1252.
TInstallRecord FullRecord() {
    TInstallRecord r;
    r.productId = "Quillon";
    r.title = "Quillon 2.03";
    r.version = "2.03";
    r.folder = "C:\\Program Files\\Quillon";
    r.files = {
        {TFileKind::Written, "QUILLON.EXE", true, 120000, 0x12345678u, TReplaced::Nothing, ""},
        {TFileKind::Written, "readme.txt", true, 12, CrcOf("Quillon 2.03"), TReplaced::BackedUp, "Backup\\readme.txt"},
        {TFileKind::Written, "Help\\caf\xE9.txt", true, 0, 0, TReplaced::Erased, ""},
        {TFileKind::Written, "Help\\guide.txt", false, 0, 0, TReplaced::BackedUp, "Backup\\Help\\guide.txt"},
        {TFileKind::Kept, "SITES.INI", false, 0, 0, TReplaced::Nothing, ""},
        {TFileKind::Copy, "Backup\\SITES.INI", false, 11, CrcOf("[My Server]"), TReplaced::Nothing, ""},
        {TFileKind::Saved, "Backup\\readme.txt.~2", false, 0, 0, TReplaced::Nothing, ""},
    };
    r.folders = {"C:\\Program Files\\Quillon", "C:\\Program Files\\Quillon\\Help",
                 "C:\\Program Files\\Quillon\\Backup"};
    r.shortcuts = {{"C:\\Users\\me\\Start Menu\\Programs\\Quillon.lnk", "C:\\Program Files\\Quillon\\QUILLON.EXE"}};
    return r;
}

const char* Decode(const std::string& bytes, TInstallRecord& out) {
    return app::DecodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
}

TEST(InstallRecord, RoundTripThroughItsBytes) {
    for (const TInstallRecord& original : {FullRecord(), TInstallRecord{}}) {
        TInstallRecord read;
        read.title = "left over";
        EXPECT_EQ(Decode(app::EncodeRecord(original), read), nullptr);
        EXPECT_EQ(read, original);
    }
}

// The header and the first text where the layout puts them; the checksum last, over
// every byte before it.
TEST(InstallRecord, BytesAsTheLayoutDescribesThem) {
    TInstallRecord r;
    r.productId = "Q";
    r.files = {{TFileKind::Written, "a", true, 5, 0xA1B2C3D4u, TReplaced::BackedUp, "Backup\\a"}};
    const std::string bytes = app::EncodeRecord(r);
    const std::string expected = std::string("KIRVREC\x1A", 8) + std::string("\x01\x00\x00\x00", 4) +
                                 std::string(1, static_cast<char>(bytes.size())) + std::string(3, '\0') +
                                 std::string("\x01\x00Q", 3) + std::string(6, '\0') +  // id, three empty texts
                                 std::string("\x01\x00\x00\x00", 4) +                  // one file
                                 std::string("\x01\x03\x05\x00\x00\x00\xD4\xC3\xB2\xA1", 10) +
                                 std::string("\x01\x00" "a" "\x08\x00" "Backup\\a", 13) +
                                 std::string(8, '\0');  // no folders, no shortcuts
    ASSERT_EQ(bytes.size(), expected.size() + 4);
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);
    const std::uint32_t crc = runtime::Crc32(bytes.data(), expected.size());
    EXPECT_EQ(bytes.substr(expected.size()), std::string({static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8 & 0xFF),
                                                          static_cast<char>(crc >> 16 & 0xFF),
                                                          static_cast<char>(crc >> 24 & 0xFF)}));
}

// ---- damaged records ----

// A record's bytes made field by field, sealed with the size and checksum it gives (or
// not), so that a damaged field is what the reader meets.
class Forged {
public:
    Forged& U8(std::uint32_t v) { return Put(v, 1); }
    Forged& U16(std::uint32_t v) { return Put(v, 2); }
    Forged& U32(std::uint32_t v) { return Put(v, 4); }
    Forged& Text(const std::string& text) {
        U16(static_cast<std::uint32_t>(text.size()));
        body_ += text;
        return *this;
    }
    Forged& Raw(const std::string& bytes) {
        body_ += bytes;
        return *this;
    }
    // The four texts of the product.
    Forged& Product() { return Text("Quillon").Text("Quillon 2.03").Text("2.03").Text("C:\\Q"); }
    // One file: kind, flags, size, CRC, name, backup.
    Forged& File(std::uint32_t kind, std::uint32_t flags, const std::string& name, const std::string& backup = "") {
        return U8(kind).U8(flags).U32(5).U32(7).Text(name).Text(backup);
    }
    std::string Seal(std::uint16_t version = 1, std::uint16_t reserved = 0) const {
        std::string out("KIRVREC\x1A", 8);
        const auto size = static_cast<std::uint32_t>(8 + 8 + body_.size() + 4);
        Append(out, version, 2);
        Append(out, reserved, 2);
        Append(out, size, 4);
        out += body_;
        Append(out, runtime::Crc32(out.data(), out.size()), 4);
        return out;
    }

private:
    Forged& Put(std::uint32_t v, int bytes) {
        Append(body_, v, bytes);
        return *this;
    }
    static void Append(std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    }
    std::string body_;
};

// A whole record made with Forged: the product, `files` files given, no folders, no shortcuts.
std::string WithFiles(const std::function<void(Forged&)>& files, std::uint32_t count = 1) {
    Forged f;
    f.Product().U32(count);
    files(f);
    return f.U32(0).U32(0).Seal();
}

TEST(InstallRecord, ForgedRecordReadsAsAValidOne) {
    // The forger writes what the encoder writes: the table below damages one field each.
    TInstallRecord read;
    EXPECT_EQ(Decode(WithFiles([](Forged& f) { f.File(1, 3, "a.txt", "Backup\\a.txt"); }), read), nullptr);
    ASSERT_EQ(read.files.size(), 1u);
    EXPECT_EQ(read.files[0].backup, "Backup\\a.txt");
}

TEST(InstallRecord, DamagedRecordsAreRefusedWithTheirReason) {
    const std::string good = app::EncodeRecord(FullRecord());
    std::string longer = good;
    longer.push_back('\0');
    std::string otherSignature = good;
    otherSignature[3] = 'X';
    struct Row {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const auto file = [](std::uint32_t kind, std::uint32_t flags, std::string name, std::string backup = "") {
        return WithFiles([=](Forged& f) { f.File(kind, flags, name, backup); });
    };
    const std::vector<Row> rows = {
        {"nothing", "", record::kTooShort},
        {"the header alone", good.substr(0, 16), record::kTooShort},
        {"cut in its body", good.substr(0, good.size() / 2), record::kSizeDiffers},
        {"cut by its last byte", good.substr(0, good.size() - 1), record::kSizeDiffers},
        {"a byte after its end", longer, record::kSizeDiffers},
        {"another signature", otherSignature, record::kNotARecord},
        {"a later version", Forged().Product().U32(0).U32(0).U32(0).Seal(2), record::kOtherVersion},
        {"reserved bits set", Forged().Product().U32(0).U32(0).U32(0).Seal(1, 1), record::kOtherVersion},
        {"a text past the end", Forged().U16(200).Raw("Quillon").Seal(), record::kFieldDamaged},
        {"a text longer than any", Forged().U16(40000).Raw(std::string(40000, 'x')).Seal(), record::kFieldDamaged},
        {"a NUL in a text", Forged().Text(std::string("Quil\0lon", 8)).Text("").Text("").Text("").U32(0).U32(0).U32(0).Seal(),
         record::kFieldDamaged},
        {"a huge file count", Forged().Product().U32(0xFFFFFFFFu).U32(0).U32(0).Seal(), record::kFieldDamaged},
        {"a file count one past the files", WithFiles([](Forged& f) { f.File(1, 1, "a.txt"); }, 2),
         record::kFieldDamaged},
        {"a huge folder count", Forged().Product().U32(0).U32(0x40000000u).U32(0).Seal(), record::kFieldDamaged},
        {"a huge shortcut count", Forged().Product().U32(0).U32(0).U32(0x7FFFFFFFu).Seal(), record::kFieldDamaged},
        {"a byte after the last field", Forged().Product().U32(0).U32(0).U32(0).U8(0).Seal(), record::kFieldDamaged},
        {"no lists at all", Forged().Product().Seal(), record::kFieldDamaged},
        {"kind 0", file(0, 0, "a.txt"), record::kFieldDamaged},
        {"kind 5", file(5, 0, "a.txt"), record::kFieldDamaged},
        {"an unknown flag", file(1, 0x09, "a.txt"), record::kFieldDamaged},
        {"backed up and erased", file(1, 0x07, "a.txt", "Backup\\a.txt"), record::kFieldDamaged},
        {"backed up with no backup", file(1, 0x03, "a.txt"), record::kFieldDamaged},
        {"a backup without the flag", file(1, 0x01, "a.txt", "Backup\\a.txt"), record::kFieldDamaged},
        {"flags on a kept file", file(2, 0x01, "SITES.INI"), record::kFieldDamaged},
        {"an empty name", file(1, 1, ""), record::kFieldDamaged},
        {"a name that climbs out", file(1, 1, "..\\..\\Windows\\win.ini"), record::kFieldDamaged},
        {"an absolute name", file(1, 1, "C:\\Windows\\win.ini"), record::kFieldDamaged},
        {"a backup that climbs out", file(1, 3, "a.txt", "Backup\\..\\..\\a.txt"), record::kFieldDamaged},
        {"an empty folder name", Forged().Product().U32(0).U32(1).Text("").U32(0).Seal(), record::kFieldDamaged},
        {"a shortcut that is no .lnk",
         Forged().Product().U32(0).U32(0).U32(1).Text("C:\\Start\\Quillon.exe").Text("C:\\Q\\Q.EXE").Seal(),
         record::kFieldDamaged},
        {"a shortcut to nothing", Forged().Product().U32(0).U32(0).U32(1).Text("C:\\Start\\Q.lnk").Text("").Seal(),
         record::kFieldDamaged},
    };
    for (const Row& row : rows) {
        TInstallRecord read;
        const char* reason = Decode(row.bytes, read);
        EXPECT_STREQ(reason == nullptr ? "read" : reason, row.reason) << row.what;
    }
    // Any one byte changed is caught (by the checksum when nothing before it is).
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (const int flip : {0x01, 0x80, 0xFF}) {
            std::string damaged = good;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            TInstallRecord read;
            EXPECT_NE(Decode(damaged, read), nullptr) << "byte " << at << " ^ " << flip;
        }
    }
    // Too large to be one: refused before a byte is read.
    TInstallRecord read;
    EXPECT_STREQ(app::DecodeRecord(reinterpret_cast<const std::uint8_t*>(good.data()), record::kMaxRecordSize + 1, read),
                 record::kTooLarge);
}

// ---- on the disk ----

constexpr const char* kFolder = "C:\\Program Files\\Quillon";
const std::string kRecordPath = std::string(kFolder) + "\\Uninstall.dat";
const std::string kNewPath = std::string(kFolder) + "\\Uninstall.dat.new";

TInstallRecord OldRecord() {
    TInstallRecord r = FullRecord();
    r.version = "1.0";
    r.files.resize(2);
    return r;
}

TEST(InstallRecordFile, SavedAndReadBack) {
    runtime::TMemoryFileSystem fs;
    fs.AddFolder(kFolder);
    app::SaveRecord(fs, kFolder, OldRecord());
    app::SaveRecord(fs, std::string(kFolder) + "\\", FullRecord());  // over the old one
    const app::TRecordReading reading = app::ReadRecord(fs, kFolder);
    EXPECT_EQ(reading.state, app::TRecordState::Read);
    EXPECT_EQ(reading.record, FullRecord());
    EXPECT_FALSE(fs.FileExists(kNewPath));
    EXPECT_EQ(fs.OpenHandles(), 0);
}

TEST(InstallRecordFile, MissingUnreadableAndDamagedRecords) {
    runtime::TMemoryFileSystem fs;
    fs.AddFolder(kFolder);
    EXPECT_EQ(app::ReadRecord(fs, kFolder).state, app::TRecordState::Missing);
    fs.AddFile(kRecordPath, Bytes("KIRVREC"));
    app::TRecordReading reading = app::ReadRecord(fs, kFolder);
    EXPECT_EQ(reading.state, app::TRecordState::Damaged);
    EXPECT_STREQ(reading.problem, record::kTooShort);
    app::SaveRecord(fs, kFolder, FullRecord());
    fs.SetLockedByOtherProcess(kRecordPath, true);
    reading = app::ReadRecord(fs, kFolder);
    EXPECT_EQ(reading.state, app::TRecordState::Damaged);
    EXPECT_STREQ(reading.problem, record::kUnreadable);
}

// Whatever stops a save, the record before it stays readable and whole.
TEST(InstallRecordFile, ASaveCutShortLeavesTheOldRecord) {
    struct Row {
        const char* what;
        std::function<void(runtime::TMemoryFileSystem&)> before;
        const char* message;  // of the failed save, or null: the save succeeds
    };
    const Row rows[] = {
        // The state a crash between writing the new record and renaming it leaves: the
        // old record is still the one read, and the next save puts the new one in place.
        {"a crash after the new record was written, before its rename",
         [](runtime::TMemoryFileSystem& fs) {
             const std::string bytes = app::EncodeRecord(FullRecord());
             fs.AddFile(kNewPath, {bytes.begin(), bytes.end()});
             const app::TRecordReading reading = app::ReadRecord(fs, kFolder);
             EXPECT_EQ(reading.record, OldRecord());
         },
         nullptr},
        {"a crash part way through the new record",
         [](runtime::TMemoryFileSystem& fs) { fs.AddFile(kNewPath, Bytes("KIRVREC\x1A\x01")); }, nullptr},
        {"a link planted where the new record goes",
         [](runtime::TMemoryFileSystem& fs) { fs.AddLink(kNewPath, "C:\\Windows\\win.ini"); }, nullptr},
        {"a read-only record",
         [](runtime::TMemoryFileSystem& fs) { fs.Find(kRecordPath)->attributes |= runtime::kAttrReadOnly; }, nullptr},
        {"a full disk",
         [](runtime::TMemoryFileSystem& fs) { fs.FailWritesAfter(40); },
         "The installation record C:\\Program Files\\Quillon\\Uninstall.dat could not be saved: Disk full"},
        {"the record in use",
         [](runtime::TMemoryFileSystem& fs) { fs.SetLockedByOtherProcess(kRecordPath, true); },
         "The installation record C:\\Program Files\\Quillon\\Uninstall.dat could not be saved: File in use by another "
         "process"},
        {"the new record cannot be created",
         [](runtime::TMemoryFileSystem& fs) { fs.FailCreateOf(kNewPath); },
         "The installation record C:\\Program Files\\Quillon\\Uninstall.dat could not be saved: File access denied"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        runtime::TMemoryFileSystem fs;
        fs.AddFile("C:\\Windows\\win.ini", Bytes("[windows]"));
        fs.AddFolder(kFolder);
        app::SaveRecord(fs, kFolder, OldRecord());
        row.before(fs);
        if (row.message == nullptr) {
            app::SaveRecord(fs, kFolder, FullRecord());
        } else {
            try {
                app::SaveRecord(fs, kFolder, FullRecord());
                ADD_FAILURE() << "saved";
            } catch (const app::ERecordNotSaved& e) {
                EXPECT_EQ(e.Message(), row.message);
            }
        }
        fs.SetLockedByOtherProcess(kRecordPath, false);
        const app::TRecordReading reading = app::ReadRecord(fs, kFolder);
        EXPECT_EQ(reading.state, app::TRecordState::Read);
        EXPECT_EQ(reading.record, row.message == nullptr ? FullRecord() : OldRecord());
        EXPECT_FALSE(fs.FileExists(kNewPath));
        EXPECT_FALSE(fs.IsLink(kNewPath));
        EXPECT_EQ(fs.Contents("C:\\Windows\\win.ini"), Bytes("[windows]"));
        EXPECT_EQ(fs.OpenHandles(), 0);
    }
}

TEST(InstallRecordFile, AFolderThatIsNotThereIsNamed) {
    runtime::TMemoryFileSystem fs;
    try {
        app::SaveRecord(fs, "C:\\Nowhere", FullRecord());
        ADD_FAILURE() << "saved";
    } catch (const app::ERecordNotSaved& e) {
        EXPECT_EQ(e.Message(), "The installation record C:\\Nowhere\\Uninstall.dat could not be saved: Path not found");
    }
}

TEST(InstallRecordFile, AFileComparedWithItsSizeAndChecksum) {
    runtime::TMemoryFileSystem fs;
    const std::string text = "Quillon 2.03";
    fs.AddFile("C:\\Q\\same.txt", Bytes(text));
    fs.AddFile("C:\\Q\\longer.txt", Bytes(text + "!"));
    fs.AddFile("C:\\Q\\other.txt", Bytes("Quillon 2.04"));
    fs.AddFile("C:\\Q\\locked.txt", Bytes(text));
    fs.SetLockedByOtherProcess("C:\\Q\\locked.txt", true);
    const auto size = static_cast<std::uint32_t>(text.size());
    const std::uint32_t crc = CrcOf(text);
    EXPECT_EQ(app::MatchFile(fs, "C:\\Q\\same.txt", size, crc), app::TFileMatch::Same);
    EXPECT_EQ(app::MatchFile(fs, "C:\\Q\\longer.txt", size, crc), app::TFileMatch::Changed);
    EXPECT_EQ(app::MatchFile(fs, "C:\\Q\\other.txt", size, crc), app::TFileMatch::Changed);
    EXPECT_EQ(app::MatchFile(fs, "C:\\Q\\gone.txt", size, crc), app::TFileMatch::Missing);
    std::uint32_t error = 0;
    EXPECT_EQ(app::MatchFile(fs, "C:\\Q\\locked.txt", size, crc, &error), app::TFileMatch::Unreadable);
    EXPECT_EQ(error, runtime::kErrorSharingViolation);
    EXPECT_EQ(fs.OpenHandles(), 0);
}

}  // namespace
