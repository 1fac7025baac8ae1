// The installation's record and the uninstall over the memory file system: installations
// run through the sequence and the extraction with scripted answers, then the uninstall
// with a scripted view, entry and shortcut reader; the whole tree (names and bytes)
// compared with what it was before. What the record holds after an installation that
// failed part way, the upgrade's merging (1.0 then 1.1, then the uninstall), files the
// user changed or holds open, a record missing or damaged, and what recording costs in
// calls of the file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/install_logic.h"
#include "app/install_record.h"
#include "app/uninstall_logic.h"
#include "codec/archive_codec.h"
#include "codec/errors.h"
#include "runtime/ascii.h"
#include "runtime/crc32.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_resources.h"
#include "tests/codec/codec_test_support.h"

namespace {

using codec_test::FromText;
using codec_test::ToText;

constexpr const char* kDest = "C:\\Program Files\\Quillon";
constexpr const char* kPrograms = "C:\\Users\\me\\Start Menu\\Programs";
// Records name files relative to the destination but folders and shortcuts by full path, so the
// tests put this prefix before a name when they want the file itself: "readme.txt" becomes
// "C:\Program Files\Quillon\readme.txt".
const std::string kSlash = std::string(kDest) + "\\";
const std::string kLink = std::string(kPrograms) + "\\Quillon.lnk";

struct Entry {
    std::string name;
    std::string text;
};

codec_test::Bytes Pack(const std::vector<Entry>& entries) {
    std::vector<codec_test::FileToPack> files;
    // Each entry gets the same two constants after its bytes, so two archives made here differ
    // only in names and texts.
    for (const Entry& e : entries) files.push_back({e.name, FromText(e.text), 0x5882A000, 0x20});
    codec_test::CodecFixture f;
    return codec_test::WriteArchive(f.codec, codec::kMethodLzh, files);
}

// Flips a byte in the middle of the last entry's packed data.
codec_test::Bytes DamageLast(codec_test::Bytes archive) {
    // XOR with 0xFF inverts all eight bits, so the byte is sure to change whatever it held. The
    // archive must have at least 20 bytes, or the unsigned index wraps round. It is taken by
    // value, so the caller's copy stays whole.
    archive[archive.size() - 20] ^= 0xFF;
    return archive;
}

// Every file with its bytes and every folder.
struct Tree {
    // The keys are the paths as the file system lists them, in upper case, which is why the tests
    // pass their names through UpperAscii before they touch this map.
    std::map<std::string, std::string> files;
    // Compared in order, so a test that adds a folder has to sort the list again before comparing.
    std::vector<std::string> folders;
    bool operator==(const Tree&) const = default;
};

// Takes a snapshot by copying everything, so later changes to the file system do not reach it.
// Attributes are not part of it: two trees that differ in a read-only flag alone compare equal.
Tree TreeOf(runtime::TMemoryFileSystem& fs) {
    Tree tree;
    for (const std::string& path : fs.Files()) tree.files[path] = ToText(fs.Contents(path));
    tree.folders = fs.Folders();
    return tree;
}

// GoogleTest finds this by its name and the namespace of Tree, and prints with it when two trees
// differ. Texts are cut at 40 characters because the program entries run to more than 30000.
void PrintTo(const Tree& tree, std::ostream* os) {
    for (const auto& [path, text] : tree.files) *os << "\n  " << path << " = " << text.substr(0, 40);
    for (const std::string& folder : tree.folders) *os << "\n  " << folder << "\\";
}

// The tests fill this by position, so the order of the fields matters: {false, true, false} means
// no backups, the kept file kept, and no shortcut.
struct Answers {
    bool backup = true;
    bool keep = true;
    bool shortcut = true;
};

class TRecordingLog final : public app::ISetupLog {
public:
    std::vector<std::string> lines;
    void Line(const std::string& text) override { lines.push_back(text); }
    // Matches a whole line, not a part of one, so the tests pin the exact wording of the log.
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

// The extraction's dialog: the kept-file question answered, nothing shown.
class TQuietView final : public app::IExtractionView {
public:
    // Given for whatever question the extraction asks, since Ask looks at neither the text nor the
    // type.
    bool keep = true;
    void ShowEntryText(const std::string&) override {}
    void ShowProgress(int) override {}
    bool Ask(const char*, app::TQuestionType) override { return keep; }
    void ProcessMessages() override {}
    // A clock that stands still, so nothing in the extraction that depends on elapsed time varies
    // between runs.
    std::uint32_t Milliseconds() override { return 0; }
    bool QuitRequested() override { return false; }
};

// The user's machine: its file system, one product's installations and its uninstall.
class Machine {
public:
    // Declared before targets, which is initialised with a reference to it.
    runtime::TMemoryFileSystem fs;
    TRecordingLog log;
    app::TInstallRecord record;  // the program-wide record of the last installation

    // Runs the installation sequence with the archive of these entries; what it raises
    // passes through.
    void Install(const std::vector<Entry>& entries, const char* title, Answers answers = {},
                 const codec_test::Bytes* archive = nullptr) {
        runtime::TMemoryResources resources;
        // When an archive is given the entries are not packed at all; this lets a test install
        // damaged bytes.
        resources.AddResource("", "ARCHIVE", "DATA", archive ? *archive : Pack(entries));
        app::TProductInfo product;
        product.Title = title;
        // Holds references to this machine, the resources and the product, so it is declared after
        // them and dies before the two locals.
        TSteps steps(*this, resources, product, answers);
        // The destination and the backup answer are handed over as the fields of steps itself: the
        // sequence fills them in, and ExtractFiles reads them from there later. The sequence gets
        // a log that drops its lines, so what a test finds in log after an installation came from
        // the extraction.
        app::InstallSequence(kDest, fs, steps, product, steps.destDir, steps.backupWanted, app::NoLog());
    }

    app::TUninstallOutcome Uninstall(bool yes = true) {
        // Set anew on each call, while asked, messages and progress keep what earlier runs added.
        view.answer = yes;
        return app::Uninstall(kDest, fs, view, entry, targets, log);
    }

    // Reads the record back from the destination, not the one in memory, so it shows what a later
    // uninstall would find. Only the record itself is returned; a test that expects a bad record
    // looks at the uninstall's messages instead.
    app::TInstallRecord SavedRecord() { return app::ReadRecord(fs, kDest).record; }

    struct TView final : app::IUninstallView {
        bool answer = true;
        std::vector<std::string> asked, messages;
        std::vector<int> progress;
        bool Ask(const std::string& text) override {
            asked.push_back(text);
            return answer;
        }
        // Keeps the values and drops the text; the tests check that the last value is 100.
        void ShowProgress(const std::string&, int value) override { progress.push_back(value); }
        void ShowMessage(const std::string& text) override { messages.push_back(text); }
    } view;
    struct TEntry final : app::IUninstallEntry {
        std::vector<std::string> removed;
        // Makes RemoveEntry throw before it notes the id, so removed lists successful removals
        // only.
        bool fails = false;
        void RemoveEntry(const std::string& id) override {
            if (fails) throw runtime::Exception("The entry cannot be removed");
            removed.push_back(id);
        }
    } entry;
    // A shortcut file of the memory file system holds the path it points at.
    struct TTargets final : app::IShortcutTargets {
        explicit TTargets(runtime::TMemoryFileSystem& fs) : fs_(fs) {}
        // The counterpart of AddStartMenuShortcut, which writes the program's path as the link's
        // whole contents. A test redirects a shortcut simply by overwriting that text.
        std::string TargetOf(const std::string& link) override { return ToText(fs_.Contents(link)); }
        runtime::TMemoryFileSystem& fs_;
    } targets{fs};

private:
    class TSteps final : public app::ISetupSteps {
    public:
        TSteps(Machine& machine, runtime::TMemoryResources& resources, const app::TProductInfo& product, Answers answers)
            : m_(machine), resources_(resources), product_(product), answers_(answers) {}
        std::string destDir;
        bool backupWanted = false;

        // Answers by the text of the question, ignoring its type. The backup and shortcut
        // questions get the scripted answers, a question that begins with "The directory " gets a
        // yes, and any other gets a no.
        bool Ask(const char* text, app::TQuestionType) override {
            const std::string question = text;
            if (question == app::texts::kBackupQuestion) return answers_.backup;
            if (question == app::texts::kShortcutQuestion) return answers_.shortcut;
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for a prefix.
            return question.rfind("The directory ", 0) == 0;
        }
        void ShowMessage(const char*) override {}
        void ShowRefusal(const char*) override {}
        std::vector<std::string> EntryNames() override {
            // A codec of its own over the same resources as the one in ExtractFiles, so listing
            // the names leaves no state behind for the extraction.
            codec::TArchiveCodec codec(m_.fs, resources_);
            return app::ArchiveEntryNames(codec);
        }
        void HideDestinationPanel() override {}
        void CreateProgressDialog() override {}
        bool ExtractFiles() override {
            codec::TArchiveCodec codec(m_.fs, resources_);
            TQuietView view;
            view.keep = answers_.keep;
            // Started afresh for each installation, so nothing of an earlier run in this machine
            // carries over through memory. What an upgrade knows of the previous version comes
            // from the record in the destination.
            m_.record = app::NewInstallRecord(product_);
            // The extraction writes into the machine's record through this pointer as it goes. If
            // Run throws, the entries noted until then are still there for SaveInstallRecord.
            app::TExtraction extraction(codec, m_.fs, view, product_, &m_.record, m_.log);
            // Run needs somewhere to put these two results; the tests do not look at them.
            std::int32_t count = 0;
            std::string slash;
            return extraction.Run(destDir, backupWanted, count, slash);
        }
        void DestroyProgressDialog() override {}
        std::string AddStartMenuShortcut() override {
            // This is built on kSlash and not on destDir, which holds because Install passes kDest
            // as the destination each time.
            const std::string program = kSlash + product_.ProgramFile;
            // Adding a file also makes the folders above it, and these are not recorded. Tests
            // that install a shortcut and compare whole trees therefore create kPrograms first;
            // otherwise the uninstall would leave a Start Menu folder that was not there before.
            m_.fs.AddFile(kLink, FromText(program));
            // The target is noted with the link so that the uninstall can tell whether the link
            // still points at this program.
            m_.record.AddShortcut(kLink, program);
            return kLink;
        }
        void StartProgram(const std::string&) override {}
        std::string WindowsFolder() override { return "C:\\Windows"; }
        void Terminate() override {}
        bool QuitRequested() override { return false; }
        // An empty entry, so the sequence sees no registered installation even when an upgrade
        // runs; RegisterInstallation likewise stores nothing. An upgrade is recognised here by the
        // record alone.
        app::TInstalledEntry InstalledEntry() override { return {}; }
        void RegisterInstallation() override {}
        // Also reached when the extraction has thrown, as the test of the failed installation
        // shows by reading a saved record afterwards. The flag tells whether the sequence made the
        // destination, which then belongs among the recorded folders.
        void SaveInstallRecord(bool destinationMade) override {
            app::SaveInstallation(m_.fs, resources_, m_.record, destinationMade);
        }

    private:
        Machine& m_;
        runtime::TMemoryResources& resources_;
        const app::TProductInfo& product_;
        Answers answers_;
    };
};

// The order is part of the tests: readme.txt is expected as the second record and the plug-in is
// taken as element 5. SITES.INI is the file that the kept-file question is about, and
// Help\Pictures gives a folder inside a folder.
const std::vector<Entry> kVersion10 = {
    {"QUILLON.EXE", "Quillon 1.0 program " + codec_test::PatternText(30000, 3, 20)},
    {"readme.txt", "Quillon 1.0"},
    {"SITES.INI", "[Kestrova Downloads]"},
    {"Help\\guide.txt", "The guide of 1.0"},
    {"Help\\Pictures\\toolbar.bmp", "BM 1.0"},
    {"Plugins\\old.dll", "a plug-in 1.0 has and 1.1 has not"},
};

// 1.1 changes the program and the guide, drops the plug-in, adds a file.
const std::vector<Entry> kVersion11 = {
    {"QUILLON.EXE", "Quillon 1.1 program " + codec_test::PatternText(30000, 4, 20)},
    {"readme.txt", "Quillon 1.1"},
    {"SITES.INI", "[Kestrova Downloads]"},
    {"Help\\guide.txt", "The guide of 1.1"},
    {"Help\\Pictures\\toolbar.bmp", "BM 1.0"},
    {"Help\\whatsnew.txt", "New in 1.1"},
};

// Covers the text without a terminating zero, as the bytes in the file do.
std::uint32_t CrcOf(const std::string& text) { return runtime::Crc32(text.data(), text.size()); }

// ---- what the installation records ----

TEST(InstallRecording, EachEntrysOutcomeWithTheChecksumOfItsBytes) {
    Machine m;
    m.fs.AddFolder("C:\\Program Files");
    // Two files of the user in the way of the product's: readme.txt is to be replaced with a
    // backup, SITES.INI to be kept with a copy in Backup.
    m.fs.AddFile(kSlash + "readme.txt", FromText("the user's readme"));
    m.fs.AddFile(kSlash + "SITES.INI", FromText("[My Server]"));
    m.Install(kVersion10, "Quillon 1.0");
    const app::TInstallRecord r = m.SavedRecord();
    // The record read from disk equals the one built in memory, so saving and reading lose no
    // field.
    EXPECT_EQ(r, m.record);
    EXPECT_EQ(r.productId, "Quillon");
    EXPECT_EQ(r.title, "Quillon 1.0");
    EXPECT_EQ(r.folder, kDest);
    using app::TFileKind;
    using app::TReplaced;
    // Six entries give seven records, in the archive's order. SITES.INI accounts for two: one says
    // it was kept, without size or checksum since nothing was written there, and the next
    // describes the copy in Backup, with the 11 bytes of "[My Server]".
    const std::vector<app::TRecordedFile> expected = {
        {TFileKind::Written, "QUILLON.EXE", true, static_cast<std::uint32_t>(kVersion10[0].text.size()),
         CrcOf(kVersion10[0].text), TReplaced::Nothing, ""},
        {TFileKind::Written, "readme.txt", true, 11, CrcOf("Quillon 1.0"), TReplaced::BackedUp, "Backup\\readme.txt"},
        {TFileKind::Kept, "SITES.INI", false, 0, 0, TReplaced::Nothing, ""},
        {TFileKind::Copy, "Backup\\SITES.INI", false, 11, CrcOf("[My Server]"), TReplaced::Nothing, ""},
        {TFileKind::Written, "Help\\guide.txt", true, 16, CrcOf("The guide of 1.0"), TReplaced::Nothing, ""},
        {TFileKind::Written, "Help\\Pictures\\toolbar.bmp", true, 6, CrcOf("BM 1.0"), TReplaced::Nothing, ""},
        {TFileKind::Written, "Plugins\\old.dll", true, 33, CrcOf(kVersion10[5].text), TReplaced::Nothing, ""},
    };
    EXPECT_EQ(r.files, expected);
    // The destination existed (the user's files were in it); the folders below it were made.
    EXPECT_EQ(r.folders, (std::vector<std::string>{kSlash + "Backup", kSlash + "Help", kSlash + "Help\\Pictures",
                                                   kSlash + "Plugins"}));
    // The path is the link's own in full, with the program it pointed at when it was made.
    EXPECT_EQ(r.shortcuts, (std::vector<app::TRecordedShortcut>{{kLink, kSlash + "QUILLON.EXE"}}));
    EXPECT_TRUE(m.log.Has("Backed up: readme.txt as Backup\\readme.txt"));
    EXPECT_TRUE(m.log.Has("Copied into Backup: SITES.INI as Backup\\SITES.INI"));
    EXPECT_TRUE(m.log.Has("Kept as it was: SITES.INI"));
    EXPECT_TRUE(m.log.Has("Installed: Help\\guide.txt"));
}

// The folders the installation made, the destination and those above it among them, each
// once, parents first; a file erased without a backup is recorded so.
TEST(InstallRecording, FoldersMadeAndFilesErased) {
    struct Row {
        const char* what;
        std::vector<std::string> existing;  // folders there before
        std::vector<std::string> made;
    };
    const Row rows[] = {
        {"the destination made by the sequence", {"C:\\Program Files"},
         {kDest, kSlash + "Help", kSlash + "Help\\Pictures", kSlash + "Plugins"}},
        {"the destination and its parent made with the first file", {},
         {"C:\\Program Files", kDest, kSlash + "Help", kSlash + "Help\\Pictures", kSlash + "Plugins"}},
        {"every folder there", {kSlash + "Help\\Pictures", kSlash + "Plugins"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Machine m;
        // Adding a folder adds its parents too. In the last row Help\Pictures alone brings the
        // destination and Help with it, so the installation has no folder left to make and the
        // list is empty.
        for (const std::string& folder : row.existing) m.fs.AddFolder(folder);
        // Without backups no Backup folder joins the list, and without a shortcut the Start Menu
        // stays out of it.
        m.Install(kVersion10, "Quillon 1.0", {false, true, false});
        EXPECT_EQ(m.SavedRecord().folders, row.made);
    }
    Machine m;
    m.fs.AddFile(kSlash + "readme.txt", FromText("the user's readme"));
    m.Install(kVersion10, "Quillon 1.0", {false, true, false});
    // Record 1 is readme.txt, after QUILLON.EXE. With backups declined, the user's file is gone
    // for good, and the record has to say so because the uninstall has nothing to put back.
    EXPECT_EQ(m.SavedRecord().files[1].replaced, app::TReplaced::Erased);
    EXPECT_TRUE(m.log.Has("Erased without a backup: readme.txt"));
    EXPECT_FALSE(m.fs.DirectoryExists(kSlash + "Backup"));
}

// An installation that fails part way is recorded as far as it went: the file it was
// writing with the bytes it holds, the backup of the file it replaced; the uninstall then
// undoes it all.
TEST(InstallRecording, AFailedInstallationIsRecordedAndUndone) {
    Machine m;
    m.fs.AddFolder("C:\\Program Files");
    m.fs.AddFile(kSlash + "notes.txt", FromText("the user's notes"));
    // Sits where the damaged entry goes, so the failure comes after the user's file has been moved
    // to Backup and while its replacement is half written.
    m.fs.AddFile(kSlash + "Big\\data.bin", FromText("the user's data"));
    const Tree before = TreeOf(m.fs);
    // The damage is in the last entry, so readme.txt is installed whole and only data.bin is cut
    // short by the error.
    const std::vector<Entry> entries = {{"readme.txt", "Quillon 1.0"},
                                        {"Big\\data.bin", codec_test::PatternText(60000, 5, 26)}};
    const codec_test::Bytes damaged = DamageLast(Pack(entries));
    // The error reaches the caller unchanged; recording must not swallow or replace it.
    EXPECT_THROW(m.Install(entries, "Quillon 1.0", {}, &damaged), codec::EBadChecksum);
    const app::TInstallRecord r = m.SavedRecord();
    ASSERT_EQ(r.files.size(), 2u);
    const app::TRecordedFile& partial = r.files[1];
    EXPECT_TRUE(partial.created);
    EXPECT_EQ(partial.backup, "Backup\\Big\\data.bin");
    // How many bytes were written before the error depends on the codec, so the test measures the
    // file instead of expecting a fixed length.
    const std::string held = ToText(m.fs.Contents(kSlash + "Big\\data.bin"));
    EXPECT_EQ(partial.size, held.size());
    // The uninstall leaves a file whose bytes differ from the record. A checksum of the full entry
    // would make the partial file look changed by the user, and the original would stay in Backup.
    EXPECT_EQ(partial.crc, CrcOf(held));
    EXPECT_EQ(m.Uninstall().result, app::TUninstallResult::Removed);
    EXPECT_EQ(TreeOf(m.fs), before);
}

// Recording costs no call of the file system per entry for folders already seen and
// reads no file again: 300 entries in three folders take a handful of calls more.
TEST(InstallRecording, CostsNoCallsPerEntry) {
    std::vector<Entry> entries;
    // Neighbouring entries lie in different folders: f0 in A, f1 in A\B, f2 in C, f3 in A again.
    // Remembering just the last folder would not be enough to keep the calls down.
    for (int i = 0; i < 300; ++i)
        entries.push_back({std::string(i % 3 == 0 ? "A\\" : i % 3 == 1 ? "A\\B\\" : "C\\") + "f" + std::to_string(i),
                           "file " + std::to_string(i)});
    const codec_test::Bytes archive = Pack(entries);
    // Each run gets a new file system and the same archive, so the two counts differ by the
    // recording alone.
    const auto calls = [&](bool recording) {
        runtime::TMemoryFileSystem fs;
        fs.AddFolder(kDest);
        runtime::TMemoryResources resources;
        resources.AddResource("", "ARCHIVE", "DATA", archive);
        codec::TArchiveCodec codec(fs, resources);
        TQuietView view;
        const app::TProductInfo product;
        app::TInstallRecord record = app::NewInstallRecord(product);
        // A null record switches recording off, while the rest of the extraction is the same.
        app::TExtraction extraction(codec, fs, view, product, recording ? &record : nullptr);
        std::int32_t count = 0;
        std::string slash;
        // Taken after the setup, so that only the calls made by Run are counted.
        const long start = fs.Calls();
        EXPECT_TRUE(extraction.Run(kDest, true, count, slash));
        if (recording) {
            // One record per entry, since the empty destination has nothing to keep or back up. It
            // also proves that the run being measured did record.
            EXPECT_EQ(record.files.size(), 300u);
        }
        return fs.Calls() - start;
    };
    const long without = calls(false);
    const long with = calls(true);
    // A single extra call per entry would add 300, far above the limit of 10, while a few calls
    // for the three folders or the record still fit.
    EXPECT_LE(with - without, 10) << without << " calls without the record, " << with << " with it";
}

// ---- the uninstall ----

// The destination as the user had it before, the product installed with the answers,
// what the user did afterwards, the uninstall, and what it leaves.
TEST(Uninstall, TheFolderAsItWasBefore) {
    struct Row {
        const char* what;
        std::function<void(Machine&)> before;
        Answers answers;
        std::function<void(Machine&)> after;  // what the user does once installed
        app::TUninstallResult result;
        std::vector<std::string> changed;  // named as left, below the destination
        // Edits the snapshot taken before the installation into the tree the uninstall should
        // leave. Most rows expect no difference and pass same.
        std::function<void(Machine&, Tree&)> expect;  // the tree before, as the uninstall leaves it
    };
    const auto none = [](Machine&) {};
    const auto same = [](Machine&, Tree&) {};
    // One file the product does not carry and one it does, so a row shows both that strangers are
    // left alone and that a replaced file comes back.
    const auto users = [](Machine& m) {
        m.fs.AddFile(kSlash + "notes.txt", FromText("the user's notes"));
        m.fs.AddFile(kSlash + "readme.txt", FromText("an older readme"));
    };
    const std::vector<Row> rows = {
        {"a fresh installation", none, {}, none, app::TUninstallResult::Removed, {}, same},
        {"a fresh installation without a shortcut or backups", none, {false, true, false}, none,
         app::TUninstallResult::Removed, {}, same},
        {"the user's own file and an older copy of a product's file, backed up", users, {}, none,
         app::TUninstallResult::Removed, {}, same},
        {"the user's own file and an older copy of a product's file, not backed up", users, {false, true, true}, none,
         app::TUninstallResult::Removed, {},
         [](Machine&, Tree& t) { t.files.erase(runtime::UpperAscii(kSlash + "readme.txt")); }},
        {"the kept file kept, its copy in Backup",
         [](Machine& m) { m.fs.AddFile(kSlash + "SITES.INI", FromText("[My Server]")); }, {}, none,
         app::TUninstallResult::Removed, {}, same},
        {"the kept file kept and changed afterwards: the user's, left unnamed",
         [](Machine& m) { m.fs.AddFile(kSlash + "SITES.INI", FromText("[My Server]")); }, {},
         [](Machine& m) { m.fs.AddFile(kSlash + "SITES.INI", FromText("[My Server]\r\n[Another]")); },
         app::TUninstallResult::Removed, {},
         [](Machine&, Tree& t) { t.files[runtime::UpperAscii(kSlash + "SITES.INI")] = "[My Server]\r\n[Another]"; }},
        {"the kept file not kept: replaced, backed up and put back",
         [](Machine& m) { m.fs.AddFile(kSlash + "SITES.INI", FromText("[My Server]")); }, {true, false, true}, none,
         app::TUninstallResult::Removed, {}, same},
        {"the kept file's copy changed in Backup: left and named",
         [](Machine& m) { m.fs.AddFile(kSlash + "SITES.INI", FromText("[My Server]")); }, {},
         [](Machine& m) { m.fs.AddFile(kSlash + "Backup\\SITES.INI", FromText("edited")); },
         app::TUninstallResult::Removed, {"Backup\\SITES.INI"},
         [](Machine&, Tree& t) {
             // The kept SITES.INI needs no edit, being in the snapshot. The edited copy no longer
             // matches its record, so it stays, and Backup stays with it.
             t.files[runtime::UpperAscii(kSlash + "Backup\\SITES.INI")] = "edited";
             t.folders.push_back(runtime::UpperAscii(kSlash + "Backup"));
             // The new folder was appended at the end, while the file system lists folders in
             // sorted order.
             std::sort(t.folders.begin(), t.folders.end());
         }},
        {"a file changed after installing: left and named, its folders stay", none, {},
         [](Machine& m) { m.fs.AddFile(kSlash + "Help\\guide.txt", FromText("my notes in the guide")); },
         app::TUninstallResult::Removed, {"Help\\guide.txt"},
         [](Machine&, Tree& t) {
             t.files[runtime::UpperAscii(kSlash + "Help\\guide.txt")] = "my notes in the guide";
             // On a fresh installation the destination was not in the snapshot either, so two
             // folders are added: the empty suffix gives the destination and "\HELP" the folder
             // with the file. Help\Pictures was emptied and is gone.
             for (const char* f : {"", "\\HELP"}) t.folders.push_back(runtime::UpperAscii(kDest) + f);
             std::sort(t.folders.begin(), t.folders.end());
         }},
        {"a changed file over a backed-up one: both left and named", users, {},
         [](Machine& m) { m.fs.AddFile(kSlash + "readme.txt", FromText("edited readme")); },
         app::TUninstallResult::Removed, {"readme.txt", "Backup\\readme.txt"},
         [](Machine&, Tree& t) {
             // The edited file keeps its place, so the backup cannot be put back over it. Both
             // texts of the user survive, and both paths are named in that order.
             t.files[runtime::UpperAscii(kSlash + "readme.txt")] = "edited readme";
             t.files[runtime::UpperAscii(kSlash + "Backup\\readme.txt")] = "an older readme";
             t.folders.push_back(runtime::UpperAscii(kSlash + "Backup"));
             std::sort(t.folders.begin(), t.folders.end());
         }},
        {"a file removed by the user, its backup put back", users, {},
         [](Machine& m) { m.fs.EraseFile(kSlash + "readme.txt"); }, app::TUninstallResult::Removed, {}, same},
        {"a read-only file of the product is removed", none, {},
         [](Machine& m) { m.fs.ChangeAttributes(kSlash + "readme.txt", runtime::kAttrReadOnly); },
         app::TUninstallResult::Removed, {}, same},
        {"a shortcut that points elsewhere now stays", none, {},
         [](Machine& m) { m.fs.AddFile(kLink, FromText("C:\\Other\\other.exe")); }, app::TUninstallResult::Removed,
         {}, [](Machine&, Tree& t) { t.files[runtime::UpperAscii(kLink)] = "C:\\Other\\other.exe"; }},
        {"a file the user added in a folder the installation made keeps it", none, {},
         [](Machine& m) { m.fs.AddFile(kSlash + "Help\\mine.txt", FromText("mine")); },
         app::TUninstallResult::Removed, {},
         [](Machine&, Tree& t) {
             t.files[runtime::UpperAscii(kSlash + "Help\\mine.txt")] = "mine";
             // The added file is not in the record, so it is neither removed nor named. It merely
             // keeps Help, and the destination above it, from being empty.
             for (const char* f : {"", "\\HELP"}) t.folders.push_back(runtime::UpperAscii(kDest) + f);
             std::sort(t.folders.begin(), t.folders.end());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Machine m;
        // Created beforehand so that the installation does not record it as made and the uninstall
        // does not take it away.
        m.fs.AddFolder("C:\\Program Files");
        m.fs.AddFolder(kPrograms);
        row.before(m);
        // Taken after the user's files are in place and before the installation; this is the state
        // the uninstall has to restore.
        Tree expected = TreeOf(m.fs);
        m.Install(kVersion10, "Quillon 1.0", row.answers);
        row.after(m);
        const app::TUninstallOutcome outcome = m.Uninstall();
        row.expect(m, expected);
        EXPECT_EQ(TreeOf(m.fs), expected);
        EXPECT_EQ(outcome.result, row.result);
        std::vector<std::string> changed;
        // The rows give names below the destination, and the outcome gives full paths.
        for (const std::string& name : row.changed) changed.push_back(kSlash + name);
        EXPECT_EQ(outcome.left.changed, changed);
        // Changed files and files in use are separate lists: changed ones do not stop the entry
        // and the record from being removed.
        EXPECT_TRUE(outcome.left.inUse.empty());
        EXPECT_TRUE(outcome.entryRemoved);
        EXPECT_TRUE(outcome.recordRemoved);
        EXPECT_EQ(m.entry.removed, std::vector<std::string>{"Quillon"});
        EXPECT_EQ(m.view.asked,
                  std::vector<std::string>{"Do you want to remove Quillon 1.0 and all of its files from your computer?"});
        // The completion message names the product and each changed file.
        ASSERT_EQ(m.view.messages.size(), 1u);
        EXPECT_EQ(m.view.messages[0].rfind("Quillon 1.0 was removed from your computer.", 0), 0u);
        // The leading line break checks that each path starts a line of its own in the message.
        for (const std::string& path : changed) EXPECT_NE(m.view.messages[0].find("\n" + path), std::string::npos);
        EXPECT_EQ(m.view.progress.back(), 100);
        // A handle left open on a real system would keep the file from being erased or replaced.
        EXPECT_EQ(m.fs.OpenHandles(), 0);
    }
}

// A file in use is named and stays; the rest goes; the record then holds what is left
// and the entry stays, until a second run, once the file is free, removes it all.
TEST(Uninstall, AFileInUseStaysWithTheRecordAndTheEntry) {
    Machine m;
    m.fs.AddFolder("C:\\Program Files");
    m.fs.AddFolder(kPrograms);
    // Gives the locked program a backup, so the record that remains must still lead to the
    // original.
    m.fs.AddFile(kSlash + "QUILLON.EXE", FromText("the user's old program"));
    const Tree before = TreeOf(m.fs);
    m.Install(kVersion10, "Quillon 1.0");
    // Makes the program look open in another process, so the uninstall cannot erase it.
    m.fs.SetLockedByOtherProcess(kSlash + "QUILLON.EXE", true);
    app::TUninstallOutcome outcome = m.Uninstall();
    EXPECT_EQ(outcome.result, app::TUninstallResult::Partial);
    EXPECT_EQ(outcome.left.inUse, std::vector<std::string>{kSlash + "QUILLON.EXE"});
    EXPECT_FALSE(outcome.entryRemoved);
    // The entry is the user's way to start the uninstall again, so it must outlast a partial run.
    EXPECT_TRUE(m.entry.removed.empty());
    EXPECT_NE(m.view.messages.back().find("in use"), std::string::npos);
    EXPECT_NE(m.view.messages.back().find(kSlash + "QUILLON.EXE"), std::string::npos);
    EXPECT_FALSE(m.fs.FileExists(kSlash + "readme.txt"));
    EXPECT_FALSE(m.fs.FileExists(kLink));
    const app::TInstallRecord left = m.SavedRecord();
    // The record was saved again with what is still to be done. Everything already removed is out
    // of it, so the second run does not look for those files.
    ASSERT_EQ(left.files.size(), 1u);
    EXPECT_EQ(left.files[0].name, "QUILLON.EXE");
    EXPECT_EQ(left.files[0].backup, "Backup\\QUILLON.EXE");
    // The folders the installation made went where they were empty; Backup holds the backup.
    EXPECT_EQ(outcome.foldersLeft, std::vector<std::string>{kSlash + "Backup"});
    EXPECT_FALSE(m.fs.DirectoryExists(kSlash + "Help"));
    m.fs.SetLockedByOtherProcess(kSlash + "QUILLON.EXE", false);
    // The second run silent (/S): no question, no message, the same work.
    outcome = app::Uninstall(kDest, m.fs, app::SilentUninstallView(), m.entry, m.targets, m.log);
    EXPECT_EQ(outcome.result, app::TUninstallResult::Removed);
    // Still the one question of the first run, as the silent view asks nothing and does not write
    // to m.view.
    EXPECT_EQ(m.view.asked.size(), 1u);
    EXPECT_EQ(m.entry.removed, std::vector<std::string>{"Quillon"});
    // The old program has come back from Backup, and the emptied Backup folder is gone too.
    EXPECT_EQ(TreeOf(m.fs), before);
}

// A missing or damaged record, or a No: nothing is removed; the first two say why.
TEST(Uninstall, RefusedOrDeclinedRemovesNothing) {
    struct Row {
        const char* what;
        std::function<void(Machine&)> spoil;
        bool yes;
        app::TUninstallResult result;
        std::string message;
    };
    const std::string path = kSlash + "Uninstall.dat";
    const Row rows[] = {
        {"no record", [&](Machine& m) { m.fs.EraseFile(path); }, true, app::TUninstallResult::Refused,
         "Nothing was removed: the installation record " + path + " is missing."},
        {"a cut record",
         [&](Machine& m) {
             codec_test::Bytes bytes = m.fs.Contents(path);
             // The size check fails first here, so the message speaks of the size and not of the
             // checksum.
             bytes.resize(bytes.size() - 3);
             m.fs.AddFile(path, bytes);
         },
         true, app::TUninstallResult::Refused,
         "Nothing was removed: the installation record " + path + " is damaged: its size is not the one it gives"},
        {"a flipped byte",
         [&](Machine& m) { m.fs.Find(path)->data[40] ^= 0x20; }, true, app::TUninstallResult::Refused,
         "Nothing was removed: the installation record " + path + " is damaged: its checksum does not match its bytes"},
        {"the question answered No", [](Machine&) {}, false, app::TUninstallResult::Cancelled, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Machine m;
        m.fs.AddFolder(kPrograms);
        m.Install(kVersion10, "Quillon 1.0");
        row.spoil(m);
        // Taken after the record was spoiled, so the comparison also shows that the bad record
        // itself is left as it is.
        const Tree installed = TreeOf(m.fs);
        const app::TUninstallOutcome outcome = m.Uninstall(row.yes);
        EXPECT_EQ(outcome.result, row.result);
        EXPECT_EQ(TreeOf(m.fs), installed);
        EXPECT_TRUE(m.entry.removed.empty());
        EXPECT_EQ(m.view.messages, row.message.empty() ? std::vector<std::string>{} : std::vector{row.message});
        // In the refused rows yes is true but never used: the record is read before the question,
        // and the user is not asked about something that cannot be done.
        EXPECT_EQ(m.view.asked.size(), row.yes ? 0u : 1u);
        if (!row.message.empty()) {
            EXPECT_TRUE(m.log.Has(row.message));
        }
    }
}

// The entry that cannot be removed: the error passes, and the record left says only the
// folders are still to go, so that a second run finds nothing else.
TEST(Uninstall, AnEntryThatCannotBeRemovedLeavesARecordOfWhatIsLeft) {
    Machine m;
    m.fs.AddFolder("C:\\Program Files");
    m.fs.AddFolder(kPrograms);
    const Tree before = TreeOf(m.fs);
    m.Install(kVersion10, "Quillon 1.0");
    // The failure strikes after the files and the shortcut have been removed.
    m.entry.fails = true;
    EXPECT_THROW(m.Uninstall(), runtime::Exception);
    const app::TInstallRecord left = m.SavedRecord();
    // The record on disk already leaves out what is gone when the error passes. If it still listed
    // the files, it would describe an installation that no longer exists.
    EXPECT_TRUE(left.files.empty());
    EXPECT_TRUE(left.shortcuts.empty());
    EXPECT_FALSE(left.folders.empty());
    m.entry.fails = false;
    // With only folders left in the record, the second run removes the entry, the folders and the
    // record.
    EXPECT_EQ(m.Uninstall().result, app::TUninstallResult::Removed);
    EXPECT_EQ(TreeOf(m.fs), before);
}

// ---- upgrades ----

// 1.0 over the user's files, then 1.1 over 1.0, then the uninstall: the tree as before
// 1.0, the user's original (backed up by 1.0) put back, whatever the user did between.
TEST(Upgrade, FromOneToOneOneThenUninstalled) {
    struct Row {
        const char* what;
        Answers second;
        std::function<void(Machine&)> between;  // what the user does between the two
        std::function<void(Machine&)> upgraded;  // checks once 1.1 is installed
        std::vector<std::string> changed;       // named by the uninstall
        std::function<void(Tree&)> expect;
    };
    const auto none = [](Machine&) {};
    const auto same = [](Tree&) {};
    const std::vector<Row> rows = {
        {"nothing changed, backups wanted", {}, none,
         [](Machine& m) {
             // The previous version's files are replaced without backups; 1.0's backup of the
             // user's readme stays the user's.
             EXPECT_EQ(ToText(m.fs.Contents(kSlash + "Backup\\readme.txt")), "the user's readme");
             // 1.0 put this file there and nobody changed it, so replacing it loses nothing of the
             // user's and needs no backup.
             EXPECT_FALSE(m.fs.FileExists(kSlash + "Backup\\QUILLON.EXE"));
             EXPECT_FALSE(m.fs.FileExists(kSlash + "Backup\\Help\\guide.txt"));
             EXPECT_TRUE(m.log.Has("Replaced, the previous version's: readme.txt"));
             // The file 1.1 does not carry is gone; its folder, now empty, is the uninstall's.
             EXPECT_FALSE(m.fs.FileExists(kSlash + "Plugins\\old.dll"));
             EXPECT_TRUE(m.log.Has("Not in this version: Plugins\\old.dll"));
             EXPECT_TRUE(m.log.Has("Installation record of the previous version taken over: Quillon 1.0"));
             const app::TInstallRecord r = m.SavedRecord();
             EXPECT_EQ(r.title, "Quillon 1.1");
             // A record of the dropped plug-in would send the uninstall after a file the upgrade
             // has already removed.
             EXPECT_EQ(std::count_if(r.files.begin(), r.files.end(),
                                     [](const app::TRecordedFile& f) { return f.name == "Plugins\\old.dll"; }),
                       0);
         },
         {}, same},
        {"nothing changed, no backups", {false, true, true}, none, none, {}, same},
        {"the user changed 1.0's readme: put aside under a name of its own", {},
         [](Machine& m) { m.fs.AddFile(kSlash + "readme.txt", FromText("my readme of 1.0")); },
         [](Machine& m) {
             EXPECT_EQ(ToText(m.fs.Contents(kSlash + "Backup\\readme.txt")), "the user's readme");
             // Backup\readme.txt already holds the user's original from before 1.0, and
             // overwriting it would lose that. The edited text therefore takes the next name, with
             // ".~2" added.
             EXPECT_EQ(ToText(m.fs.Contents(kSlash + "Backup\\readme.txt.~2")), "my readme of 1.0");
         },
         {"Backup\\readme.txt.~2"},
         [](Tree& t) {
             // The original returns to readme.txt, so the user's edit of 1.0's file has no place
             // of its own and stays in Backup, named.
             t.files[runtime::UpperAscii(kSlash + "Backup\\readme.txt.~2")] = "my readme of 1.0";
             t.folders.push_back(runtime::UpperAscii(kSlash + "Backup"));
             std::sort(t.folders.begin(), t.folders.end());
         }},
        {"the user changed 1.0's guide: backed up by 1.1 and put back", {},
         [](Machine& m) { m.fs.AddFile(kSlash + "Help\\guide.txt", FromText("my guide")); },
         [](Machine& m) { EXPECT_EQ(ToText(m.fs.Contents(kSlash + "Backup\\Help\\guide.txt")), "my guide"); }, {},
         [](Tree& t) {
             // There was no guide before 1.0, yet the user's text is put back where 1.1 found it.
             // Help stays because of it, though the installation made that folder, and nothing is
             // named because the restored file is where the user left it.
             t.files[runtime::UpperAscii(kSlash + "Help\\guide.txt")] = "my guide";
             t.folders.push_back(runtime::UpperAscii(kSlash + "Help"));
             std::sort(t.folders.begin(), t.folders.end());
         }},
        {"the user changed the plug-in 1.1 drops: kept and named", {},
         [](Machine& m) { m.fs.AddFile(kSlash + "Plugins\\old.dll", FromText("my plug-in")); },
         [](Machine& m) {
             // The upgrade erases a dropped file only if its bytes still match 1.0's record; this
             // one does not, so it stays through the upgrade and the uninstall alike.
             EXPECT_EQ(ToText(m.fs.Contents(kSlash + "Plugins\\old.dll")), "my plug-in");
             EXPECT_TRUE(m.log.Has("Left, changed since it was installed: Plugins\\old.dll"));
         },
         {"Plugins\\old.dll"},
         [](Tree& t) {
             t.files[runtime::UpperAscii(kSlash + "Plugins\\old.dll")] = "my plug-in";
             t.folders.push_back(runtime::UpperAscii(kSlash + "Plugins"));
             std::sort(t.folders.begin(), t.folders.end());
         }},
        {"the user deleted 1.0's readme: 1.0's backup still put back", {},
         [](Machine& m) { m.fs.EraseFile(kSlash + "readme.txt"); }, none, {}, same},
        {"the kept file kept by both", {}, none,
         [](Machine& m) { EXPECT_EQ(ToText(m.fs.Contents(kSlash + "SITES.INI")), "[My Server]"); }, {}, same},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Machine m;
        m.fs.AddFolder("C:\\Program Files");
        m.fs.AddFolder(kPrograms);
        m.fs.AddFile(kSlash + "readme.txt", FromText("the user's readme"));
        m.fs.AddFile(kSlash + "SITES.INI", FromText("[My Server]"));
        m.fs.AddFile(kSlash + "notes.txt", FromText("the user's notes"));
        Tree expected = TreeOf(m.fs);
        // Backups are wanted for the first installation in every row, so 1.0 keeps the user's
        // readme even where the upgrade makes no backups.
        m.Install(kVersion10, "Quillon 1.0");
        row.between(m);
        // Runs in the same machine, where the extraction finds 1.0's record in the destination and
        // merges it into the new one.
        m.Install(kVersion11, "Quillon 1.1", row.second);
        // A file only 1.1 has, so the later checks cannot pass on an upgrade that did nothing.
        EXPECT_EQ(ToText(m.fs.Contents(kSlash + "Help\\whatsnew.txt")), "New in 1.1");
        row.upgraded(m);
        const app::TUninstallOutcome outcome = m.Uninstall();
        row.expect(expected);
        EXPECT_EQ(outcome.result, app::TUninstallResult::Removed);
        EXPECT_EQ(TreeOf(m.fs), expected);
        std::vector<std::string> changed;
        for (const std::string& name : row.changed) changed.push_back(kSlash + name);
        EXPECT_EQ(outcome.left.changed, changed);
        // One uninstall undoes both versions: it asks once and names 1.1, the title in the merged
        // record.
        EXPECT_EQ(m.view.asked,
                  std::vector<std::string>{"Do you want to remove Quillon 1.1 and all of its files from your computer?"});
    }
}

// A record in the destination that is not this product's, or not a record, is not taken
// over: the new record replaces it, and the uninstall undoes only the new installation.
TEST(Upgrade, ARecordNotToTakeOver) {
    struct Row {
        const char* what;
        std::function<void(Machine&)> plant;
        const char* logged;
    };
    const Row rows[] = {
        {"another product's",
         [](Machine& m) {
             app::TInstallRecord other;
             other.productId = "Acme";
             other.title = "Acme Photo";
             // Size 3 and the checksum of "abc" match the photo.exe planted below. If this record
             // were taken over, the file would look like an unchanged one that the new version
             // drops, and would be erased.
             other.files = {{app::TFileKind::Written, "photo.exe", true, 3, CrcOf("abc"), app::TReplaced::Nothing, ""}};
             app::SaveRecord(m.fs, kDest, other);
         },
         "Installation record of another product replaced: Acme Photo"},
        {"a damaged one", [](Machine& m) { m.fs.AddFile(kSlash + "Uninstall.dat", FromText("KIRVREC")); },
         "Installation record damaged, not taken over: C:\\Program Files\\Quillon\\Uninstall.dat: it is shorter "
         "than a record"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Machine m;
        m.fs.AddFolder(kDest);
        // Present in both rows, as a file the new installation has no claim to.
        m.fs.AddFile(kSlash + "photo.exe", FromText("abc"));
        row.plant(m);
        m.Install(kVersion10, "Quillon 1.0");
        EXPECT_TRUE(m.log.Has(row.logged));
        const app::TInstallRecord r = m.SavedRecord();
        EXPECT_EQ(r.productId, "Quillon");
        // No file of the product was there before, so each entry gives exactly one record. A
        // seventh would be photo.exe, taken from the other record.
        EXPECT_EQ(r.files.size(), kVersion10.size());
        EXPECT_EQ(m.Uninstall().result, app::TUninstallResult::Removed);
        // The other product's file outlives both the installation and the uninstall, although its
        // own record was replaced.
        EXPECT_EQ(ToText(m.fs.Contents(kSlash + "photo.exe")), "abc");
    }
}

}  // namespace
