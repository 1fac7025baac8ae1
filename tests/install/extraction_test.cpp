// The extraction loop of the progress dialog over the memory file system, with the
// archive as a module resource and the user's answers scripted: which entry is
// expanded, kept, backed up or deleted, the questions it asks, the progress it shows,
// and where it stops on a codec error or when the program is asked to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/install_logic.h"
#include "codec/archive_codec.h"
#include "codec/entry_names.h"
#include "codec/errors.h"
#include "runtime/ascii.h"
#include "runtime/exception.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_resources.h"
#include "runtime/stream.h"
#include "tests/codec/codec_test_support.h"

namespace {

using codec_test::Bytes;
using codec_test::CodecFixture;
using codec_test::FromText;
using codec_test::ToText;

// Text that packs into many 8192-byte chunks: the codec reports progress several times.
std::string LargeText() { return codec_test::PatternText(120000, 7, 26); }

// One file to pack: its path below the destination folder, with backslashes, and its whole
// content. An empty text makes a file of zero bytes.
struct Entry {
    std::string name;
    std::string text;
};

// Date in the upper 16 bits, time in the lower. 0x5882 is year 44 after 1980, month 4, day 2, and
// 0xA000 is hour 20. Every packed entry carries this value, so an installed file can be checked
// for it.
constexpr std::uint32_t kArchiveDate = 0x5882A000;  // 2024-04-02 20:00:00

// Packs entries as the build packs the product (LZH).
Bytes Pack(const std::vector<Entry>& entries) {
    std::vector<codec_test::FileToPack> files;
    for (const Entry& e : entries) files.push_back({e.name, FromText(e.text), kArchiveDate, 0x20});
    CodecFixture f;
    return codec_test::WriteArchive(f.codec, codec::kMethodLzh, files);
}

// Flips a byte in the middle of an entry's packed data.
Bytes Damage(Bytes archive, std::int32_t entry) {
    CodecFixture f;
    runtime::TMemoryStream stream(archive);
    runtime::TStringList catalogue;
    f.codec.ScanArchive(stream, catalogue);
    const auto* info = catalogue.ObjectAs<codec::TPackedFileInfo>(entry);
    if (info == nullptr) throw std::logic_error("no such entry");
    const auto at = static_cast<std::size_t>(info->HeaderPosition + codec::kEntryHeaderSize +
                                             static_cast<std::int32_t>(catalogue[entry].size()) +
                                             info->CompressedSize / 2);
    archive.at(at) ^= 0xFF;
    return archive;
}

// The dialog with the user's answers scripted; what it was shown and asked, in order.
class ScriptedView final : public app::IExtractionView {
public:
    // Entry lines and questions share one list, the questions prefixed with "ask: ", so that a
    // test can check their order relative to each other.
    std::vector<std::string> events;
    // Every value passed to ShowProgress, repeats included. Nothing is filtered here, so the
    // number of repaints can be seen too.
    std::vector<int> progress;
    std::vector<bool> answers;  // taken in order; No when none is left
    std::vector<app::TQuestionType> questionTypes;
    // Runs while messages are served, with the entry text shown then.
    std::function<void(const std::string&)> whileServingMessages;
    // Runs while a question is open.
    std::function<void()> whileAsking;
    // Read by QuitRequested each time it is called. Once a hook sets it, it stays set for the rest
    // of the run.
    bool quit = false;
    // The clock: every reading moves it on by `tick` milliseconds (by default far past the
    // repaint interval, so that every update is due), and serving messages by `perEntry`.
    std::uint32_t now = 0;
    // With 0 the clock stands still however often it is read, and only serving messages moves it.
    std::uint32_t tick = 1000;
    std::uint32_t perEntry = 0;
    // The bar's value last shown when each question opened.
    std::vector<int> progressAtQuestions;

    void ShowEntryText(const std::string& text) override {
        events.push_back(text);
        // Kept so that ProcessMessages can tell its hook which entry's line is on display.
        shown_ = text;
    }
    void ShowProgress(int value) override { progress.push_back(value); }
    bool Ask(const char* text, app::TQuestionType type) override {
        events.push_back(std::string("ask: ") + text);
        questionTypes.push_back(type);
        // -1 stands for a bar that has not been shown yet, which a real value of 0 could not
        // express.
        progressAtQuestions.push_back(progress.empty() ? -1 : progress.back());
        // The hook runs before the answer is looked up, so it can ask for the program's end while
        // the question is still open.
        if (whileAsking) whileAsking();
        // The index is tested first: when the answers are used up the result is No, without
        // reading past the end of the vector.
        const bool answer = next_ < answers.size() && answers[next_];
        ++next_;
        return answer;
    }
    void ProcessMessages() override {
        // Time passes before the hook runs, so a hook that looks at the clock sees the time after
        // the messages were served.
        now += perEntry;
        if (whileServingMessages) whileServingMessages(shown_);
    }
    // Returns the time after the step, so with the default tick the first reading is 1000. The
    // unsigned sum wraps from 0xFFFFFFFF to 0, as the pace tests need.
    std::uint32_t Milliseconds() override { return now += tick; }
    bool QuitRequested() override { return quit; }

private:
    std::string shown_;
    std::size_t next_ = 0;
};

// Written as it appears in the view's event list, with the "ask: " prefix and the blank at its
// end, so it can be compared with an event directly. It is what a default TProductInfo asks about
// SITES.INI.
const std::string kKeepQuestion =
    "ask: There is currently a site database file. Do you want to keep the existing file? ";

class Extraction : public ::testing::Test {
protected:
    static constexpr const char* kDest = "C:\\Program Files\\Quillon";

    void SetUp() override {
        // Links the codec's progress event to the extraction, which passes it on to the view.
        // Tests that build their own codec need this binding too if they look at progress within
        // an entry.
        codec_.OnShowProgress = runtime::Bind<&app::TExtraction::ShowProgress>(&extraction_);
    }

    void Embed(const Bytes& archive) { resources_.AddResource("", "ARCHIVE", "DATA", archive); }
    void Embed(const std::vector<Entry>& entries) { Embed(Pack(entries)); }

    // Besides the result, a run leaves the number of entries and the destination with a trailing
    // backslash in the two members.
    bool Run(bool backupWanted) { return extraction_.Run(kDest, backupWanted, fileCount_, destDirSlash_); }

    std::string Text(const std::string& relative) {
        return ToText(fs_.Contents(std::string(kDest) + "\\" + relative));
    }
    bool Exists(const std::string& relative) { return fs_.FileExists(std::string(kDest) + "\\" + relative); }
    void Put(const std::string& relative, const std::string& text, std::uint32_t attributes = runtime::kAttrArchive) {
        fs_.AddFile(std::string(kDest) + "\\" + relative, FromText(text), attributes);
    }
    std::vector<std::string> Asked() const {
        std::vector<std::string> asked;
        for (const auto& e : view_.events)
            if (e.rfind("ask: ", 0) == 0) asked.push_back(e);
        return asked;
    }

    // The order of these members matters: they are initialised from top to bottom, and the codec
    // takes the file system and resources, the extraction the codec, file system, view and
    // product. Destruction runs the other way, so the extraction goes first.
    runtime::TMemoryFileSystem fs_;
    runtime::TMemoryResources resources_;
    codec::TArchiveCodec codec_{fs_, resources_};
    ScriptedView view_;
    app::TProductInfo product_;
    app::TExtraction extraction_{codec_, fs_, view_, product_};
    // Starts at a value no archive can have, so the test with an empty archive proves that the run
    // really stored 0.
    std::int32_t fileCount_ = -1;
    std::string destDirSlash_;
};

// The order is relied on. Tests use the indices 0 to 2 for the guide, the program and the site
// database, and the stopping tests expect the entries before SITES.INI to be installed and
// readme.txt, after it, to be missing.
const std::vector<Entry> kProduct = {
    {"Help\\guide.txt", "The guide of 2.03"},
    {"QUILLON.EXE", LargeText()},
    {"SITES.INI", "[Kestrova Downloads]\r\nHost=ftp.kestrova.example\r\n"},
    {"readme.txt", "Quillon 2.03"},
};

TEST_F(Extraction, FreshFolderGetsEveryEntryWithoutAQuestionOrABackupFolder) {
    Embed(kProduct);
    // Backups are wanted here, yet none of the files existed before, so there is nothing to save
    // and the Backup folder is not made.
    EXPECT_TRUE(Run(true));
    EXPECT_EQ(fileCount_, 4);
    EXPECT_EQ(destDirSlash_, "C:\\Program Files\\Quillon\\");
    for (const Entry& e : kProduct) EXPECT_EQ(Text(e.name), e.text) << e.name;
    EXPECT_EQ(fs_.Find(std::string(kDest) + "\\readme.txt")->dosDateTime, kArchiveDate);
    EXPECT_FALSE(fs_.DirectoryExists(std::string(kDest) + "\\Backup"));
    EXPECT_EQ(view_.events, (std::vector<std::string>{"Extracting: Help\\guide.txt", "Extracting: QUILLON.EXE",
                                                      "Extracting: SITES.INI", "Extracting: readme.txt"}));
    // The bar moves through the large entry chunk by chunk, never back, and is full only
    // once the last entry is done.
    ASSERT_GE(view_.progress.size(), 8u);
    for (std::size_t i = 1; i < view_.progress.size(); ++i) EXPECT_GE(view_.progress[i], view_.progress[i - 1]);
    EXPECT_EQ(view_.progress.back(), 100);
    // Together with the rising order checked above, this means that 100 is shown exactly once, as
    // the last value.
    EXPECT_LT(view_.progress[view_.progress.size() - 2], 100);
    int distinct = 0;
    // Adds 1 for each change between neighbours: 0, 0, 30, 60, 60, 100 would count 3. A bar that
    // jumped only at the end of entries would give too few for the check below.
    for (std::size_t i = 1; i < view_.progress.size(); ++i) distinct += view_.progress[i] != view_.progress[i - 1];
    EXPECT_GE(distinct, 5);
}

// Empty files at the end of the archive, after its last byte, are installed as well.
TEST_F(Extraction, ArchivesEndingInEmptyFilesInstallEveryFile) {
    // The first archive ends in two empty files after one with data. The second has nothing but
    // empty files, so its total unpacked size is 0 and the run still has to finish.
    const std::vector<std::vector<Entry>> archives = {
        {{"readme.txt", "Quillon 2.03"}, {"LOG\\empty.log", ""}, {"zz.dat", ""}},
        {{"empty.ini", ""}, {"Help\\none.txt", ""}},
    };
    for (const std::vector<Entry>& entries : archives) {
        SCOPED_TRACE(entries.front().name);
        runtime::TMemoryFileSystem fs;
        runtime::TMemoryResources resources;
        codec::TArchiveCodec codec(fs, resources);
        ScriptedView view;
        const app::TProductInfo product;
        app::TExtraction extraction(codec, fs, view, product);
        resources.AddResource("", "ARCHIVE", "DATA", Pack(entries));
        std::int32_t count = 0;
        std::string slash;
        EXPECT_TRUE(extraction.Run("C:\\Q", false, count, slash));
        EXPECT_EQ(count, static_cast<std::int32_t>(entries.size()));
        for (const Entry& e : entries) {
            // Existence is asserted first, since comparing contents alone would also pass for an
            // empty file that was never created.
            ASSERT_TRUE(fs.FileExists("C:\\Q\\" + e.name)) << e.name;
            EXPECT_EQ(fs.Contents("C:\\Q\\" + e.name), FromText(e.text)) << e.name;
        }
    }
}

// An archive whose total is reached before its last entries: those are listed (the line
// and the bar go through them) but never written, and the files they name stay as the
// user had them, with or without backups.
TEST_F(Extraction, EntriesPastTheArchivesTotalLeaveTheirFilesAlone) {
    Bytes archive = Pack({{"readme.txt", "Quillon 2.03"}, {"SITES.INI", "[new]"}, {"notes.txt", "new notes"}});
    // TotalSize (bytes 8 to 11) as if the archive ended after readme.txt.
    archive[8] = 12;
    archive[9] = archive[10] = archive[11] = 0;
    Embed(archive);
    for (const bool backupWanted : {false, true}) {
        SCOPED_TRACE(backupWanted ? "backups" : "no backups");
        Put("SITES.INI", "[the user's sites]");
        Put("notes.txt", "the user's notes");
        EXPECT_TRUE(Run(backupWanted));
        EXPECT_EQ(fileCount_, 3);
        EXPECT_EQ(Text("readme.txt"), "Quillon 2.03");
        EXPECT_EQ(Text("SITES.INI"), "[the user's sites]");
        EXPECT_EQ(Text("notes.txt"), "the user's notes");
        EXPECT_FALSE(Exists("Backup\\notes.txt"));
        EXPECT_TRUE(Asked().empty());
        EXPECT_EQ(view_.progress.back(), 100);
    }
}

TEST_F(Extraction, ReplacedFilesAreMovedIntoBackupReplacingOlderBackups) {
    Embed(kProduct);
    Put("readme.txt", "Quillon 2.02");
    Put("Help\\guide.txt", "The guide of 2.02");
    // Backups of an earlier run; one of them read-only.
    Put("Backup\\readme.txt", "Quillon 2.01", runtime::kAttrArchive | runtime::kAttrReadOnly);
    // The product has no keys.txt, so this older backup must survive: backups are replaced file by
    // file, and the folder is not cleared.
    Put("Backup\\Help\\keys.txt", "keys of 2.01");
    EXPECT_TRUE(Run(true));
    EXPECT_EQ(Text("Backup\\readme.txt"), "Quillon 2.02");
    EXPECT_EQ(Text("Backup\\Help\\guide.txt"), "The guide of 2.02");
    EXPECT_EQ(Text("Backup\\Help\\keys.txt"), "keys of 2.01");
    // No program or site database was there before the run, so neither has a backup, and the site
    // database raises no question either.
    EXPECT_FALSE(Exists("Backup\\QUILLON.EXE"));
    EXPECT_FALSE(Exists("Backup\\SITES.INI"));
    for (const Entry& e : kProduct) EXPECT_EQ(Text(e.name), e.text) << e.name;
    EXPECT_TRUE(Asked().empty());
}

TEST(ExtractionKeep, KeptSiteDatabaseStaysAndItsCopyReplacesAnOlderOne) {
    struct Row {
        const char* what;
        std::uint32_t oldBackupAttributes;
    };
    const Row rows[] = {
        {"an older backup", runtime::kAttrArchive},
        {"a read-only older backup, which a copy does not replace", runtime::kAttrArchive | runtime::kAttrReadOnly},
        {"a hidden older backup, which a copy does not replace", runtime::kAttrArchive | runtime::kAttrHidden},
        {"a read-only hidden older backup", runtime::kAttrReadOnly | runtime::kAttrHidden},
    };
    // Each row gets a new file system and view, because a run changes the files and uses up the
    // scripted answer.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        runtime::TMemoryFileSystem fs;
        runtime::TMemoryResources resources;
        resources.AddResource("", "ARCHIVE", "DATA", Pack(kProduct));
        codec::TArchiveCodec codec{fs, resources};
        ScriptedView view;
        const app::TProductInfo product;
        app::TExtraction extraction{codec, fs, view, product};
        codec.OnShowProgress = runtime::Bind<&app::TExtraction::ShowProgress>(&extraction);
        const std::string dest = "C:\\Q\\";
        fs.AddFile(dest + "SITES.INI", FromText("[My Server]"));
        fs.AddFile(dest + "Backup\\SITES.INI", FromText("[An Old Server]"), row.oldBackupAttributes);
        // One Yes only: a second question would be answered No and would also break the count
        // below.
        view.answers = {true};
        std::int32_t count = 0;
        std::string slash;
        EXPECT_TRUE(extraction.Run("C:\\Q", true, count, slash));
        EXPECT_EQ(std::count(view.events.begin(), view.events.end(), kKeepQuestion), 1);
        EXPECT_EQ(view.questionTypes, std::vector<app::TQuestionType>{app::TQuestionType::Confirmation});
        // The kept file is in both places afterwards, so its backup is a copy. Moving it, as is
        // done with replaced files, would leave the folder without its site database.
        EXPECT_EQ(fs.Contents(dest + "SITES.INI"), FromText("[My Server]"));
        EXPECT_EQ(fs.Contents(dest + "Backup\\SITES.INI"), FromText("[My Server]"));
        EXPECT_EQ(fs.Contents(dest + "readme.txt"), FromText("Quillon 2.03"));
        EXPECT_EQ(view.progress.back(), 100);  // a kept entry counts as done
    }
}

TEST_F(Extraction, SiteDatabaseNotKeptIsReplaced) {
    for (const bool backupWanted : {false, true}) {
        SCOPED_TRACE(backupWanted ? "backups wanted" : "no backups");
        runtime::TMemoryFileSystem fs;
        runtime::TMemoryResources resources;
        codec::TArchiveCodec codec(fs, resources);
        ScriptedView view;
        // The No is spelled out, though the view would give the same answer with an empty list.
        view.answers = {false};
        const app::TProductInfo product;
        app::TExtraction extraction(codec, fs, view, product);
        resources.AddResource("", "ARCHIVE", "DATA", Pack(kProduct));
        fs.AddFile("C:\\Q\\SITES.INI", FromText("[My Server]"));
        std::int32_t count = 0;
        std::string slash;
        EXPECT_TRUE(extraction.Run("C:\\Q", backupWanted, count, slash));
        EXPECT_EQ(fs.Contents("C:\\Q\\SITES.INI"), FromText(kProduct[2].text));
        // Without backups the old file is gone for good, and the missing backup reads as empty.
        // The next check confirms that the folder itself was not made.
        EXPECT_EQ(fs.Contents("C:\\Q\\Backup\\SITES.INI"), backupWanted ? FromText("[My Server]") : Bytes{});
        EXPECT_EQ(fs.DirectoryExists("C:\\Q\\Backup"), backupWanted);
    }
}

TEST_F(Extraction, OnlyTheWholeNameIsTheSiteDatabaseInAnyLetterCase) {
    // The second name ends in the kept name and the third begins with it, so a comparison by file
    // name part or by prefix would take them for the site database.
    Embed({{"sites.ini", "new"}, {"Data\\SITES.INI", "new data"}, {"SITES.INI.bak", "new bak"}});
    Put("sites.ini", "mine");
    Put("Data\\SITES.INI", "old data");
    Put("SITES.INI.bak", "old bak");
    // Three times Yes, so that a wrong match would keep the old file and show in its content as
    // well as in the list of questions.
    view_.answers = {true, true, true};
    EXPECT_TRUE(Run(false));
    EXPECT_EQ(Asked(), std::vector<std::string>{kKeepQuestion});
    EXPECT_EQ(Text("sites.ini"), "mine");
    EXPECT_EQ(Text("Data\\SITES.INI"), "new data");
    EXPECT_EQ(Text("SITES.INI.bak"), "new bak");
}

// A vendor's kept file: its own name (in a sub-folder) and question; a product without
// one asks nothing and replaces the file.
TEST_F(Extraction, TheProductsKeptFileAndItsQuestion) {
    struct Row {
        const char* keepFile;
        bool asked;
        const char* what;
        std::string entry = "Data\\prefs.ini";
    };
    const Row rows[] = {
        {"data\\PREFS.ini", true, "the kept file in a sub-folder, letter case ignored"},
        {"", false, "no kept file: no question, the file is replaced"},
        {"Prefs.ini", false, "a name without the entry's folder is another file"},
        {"DATA\\PR\xC9" "FS.INI", true, "Windows-1252 letters in another case", "Data\\pr\xE9" "fs.ini"},
        {"Data\\prefs.ini.", true, "a trailing dot Windows drops"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        runtime::TMemoryFileSystem fs;
        runtime::TMemoryResources resources;
        resources.AddResource("", "ARCHIVE", "DATA", Pack({{row.entry, "new"}, {"SITES.INI", "sites"}}));
        fs.AddFile("C:\\A\\" + row.entry, FromText("mine"));
        fs.AddFile("C:\\A\\SITES.INI", FromText("my sites"));
        codec::TArchiveCodec codec(fs, resources);
        ScriptedView view;
        view.answers = {true, true};
        app::TProductInfo product;
        product.KeepFile = row.keepFile;
        product.KeepQuestion = "Keep your preferences?";
        app::TExtraction extraction(codec, fs, view, product);
        std::int32_t count = 0;
        std::string slash;
        EXPECT_TRUE(extraction.Run("C:\\A", false, count, slash));
        std::vector<std::string> asked;
        for (const auto& e : view.events)
            if (e.rfind("ask: ", 0) == 0) asked.push_back(e);
        EXPECT_EQ(asked, row.asked ? std::vector<std::string>{"ask: Keep your preferences?"} : std::vector<std::string>{});
        EXPECT_EQ(fs.Contents("C:\\A\\" + row.entry), FromText(row.asked ? "mine" : "new"));
        // The sample's site database is no longer asked about: it is replaced.
        EXPECT_EQ(fs.Contents("C:\\A\\SITES.INI"), FromText("sites"));
    }
}

TEST_F(Extraction, BackupFolderThatCannotBeMadeLeavesFilesReplacedWithoutCopies) {
    Embed(kProduct);
    Put("readme.txt", "Quillon 2.02");
    Put("Help\\guide.txt", "The guide of 2.02");
    // Only making this one folder fails. The run carries on and still returns true, but the old
    // texts are lost, since there is nowhere to put them.
    fs_.FailMakeDirOf(std::string(kDest) + "\\Backup");
    EXPECT_TRUE(Run(true));
    EXPECT_FALSE(fs_.DirectoryExists(std::string(kDest) + "\\Backup"));
    EXPECT_EQ(Text("readme.txt"), "Quillon 2.03");
    EXPECT_EQ(Text("Help\\guide.txt"), "The guide of 2.03");
}

TEST_F(Extraction, CodecErrorEndsTheRunWithTheEntriesBeforeItInstalled) {
    // Index 2 is c.txt, whose long text leaves plenty of packed data to hit. One entry after it
    // shows that the run does not go on past the error.
    Embed(Damage(Pack({{"a.txt", "first file"}, {"b.txt", "second file"}, {"c.txt", LargeText()}, {"d.txt", "4"}}), 2));
    Put("c.txt", "the old third file");
    EXPECT_THROW(Run(true), codec::EBadChecksum);
    EXPECT_EQ(Text("a.txt"), "first file");
    EXPECT_EQ(Text("b.txt"), "second file");
    EXPECT_EQ(Text("Backup\\c.txt"), "the old third file");  // backed up before its entry failed
    EXPECT_FALSE(Exists("d.txt"));
    EXPECT_LT(view_.progress.back(), 100);
    // The exception leaves Run while the archive and a target file are in use, so this checks that
    // handles are closed on that way out too.
    EXPECT_EQ(fs_.OpenHandles(), 0);
}

// A file in use by another program can be neither moved, deleted nor opened: the run
// stops there with the system's error, and the file, and an earlier backup of it, stay
// as they were.
TEST_F(Extraction, FileInUseStopsTheRunAndKeepsItAndItsEarlierBackup) {
    for (const bool backupWanted : {false, true}) {
        SCOPED_TRACE(backupWanted ? "backups wanted" : "no backups");
        runtime::TMemoryFileSystem fs;
        runtime::TMemoryResources resources;
        resources.AddResource("", "ARCHIVE", "DATA", Pack(kProduct));
        codec::TArchiveCodec codec(fs, resources);
        ScriptedView view;
        const app::TProductInfo product;
        app::TExtraction extraction(codec, fs, view, product);
        const std::string dest = "C:\\Q\\";
        fs.AddFile(dest + "QUILLON.EXE", FromText("Quillon 2.02 program"));
        fs.AddFile(dest + "Backup\\QUILLON.EXE", FromText("Quillon 2.01 program"));
        fs.SetLockedByOtherProcess(dest + "QUILLON.EXE", true);
        std::int32_t count = 0;
        std::string slash;
        // Written out, not with EXPECT_THROW, because the error code has to be checked as well as
        // the type.
        try {
            extraction.Run("C:\\Q", backupWanted, count, slash);
            ADD_FAILURE() << "no exception";
        } catch (const runtime::EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), runtime::kErrorSharingViolation);
        }
        // The lock is lifted before the contents are read, so the checks below look at the file as
        // the run left it.
        fs.SetLockedByOtherProcess(dest + "QUILLON.EXE", false);
        EXPECT_EQ(fs.Contents(dest + "QUILLON.EXE"), FromText("Quillon 2.02 program"));
        EXPECT_EQ(fs.Contents(dest + "Backup\\QUILLON.EXE"), FromText("Quillon 2.01 program"));
        // The guide comes before the locked program and is installed. SITES.INI comes after it and
        // is never reached.
        EXPECT_EQ(fs.Contents(dest + "Help\\guide.txt"), FromText(kProduct[0].text));
        EXPECT_FALSE(fs.FileExists(dest + "SITES.INI"));
        EXPECT_EQ(fs.OpenHandles(), 0);
    }
}

TEST_F(Extraction, EntryWhoseFileCannotBeCreatedIsSkipped) {
    Embed(kProduct);
    // Unlike a file in use, a failed create does not end the run: the entry is passed over, the
    // rest is installed, and the skipped entry still counts towards a full bar.
    fs_.FailCreateOf(std::string(kDest) + "\\QUILLON.EXE");
    EXPECT_TRUE(Run(false));
    EXPECT_FALSE(Exists("QUILLON.EXE"));
    EXPECT_EQ(Text("readme.txt"), "Quillon 2.03");
    EXPECT_EQ(view_.progress.back(), 100);
}

TEST_F(Extraction, AskedToEndWhileMessagesAreServedStopsBeforeTheNextEntry) {
    Embed(kProduct);
    Put("SITES.INI", "[My Server]");
    // The end is requested once the site database's line is on display, before its file is
    // touched. With the default tick every line is shown, so the hook is sure to see this one.
    view_.whileServingMessages = [this](const std::string& shown) {
        if (shown == "Extracting: SITES.INI") view_.quit = true;
    };
    EXPECT_FALSE(Run(true));
    EXPECT_EQ(Text("Help\\guide.txt"), kProduct[0].text);
    EXPECT_EQ(Text("QUILLON.EXE"), kProduct[1].text);
    EXPECT_EQ(Text("SITES.INI"), "[My Server]");
    EXPECT_FALSE(Exists("readme.txt"));
    EXPECT_FALSE(fs_.DirectoryExists(std::string(kDest) + "\\Backup"));
    // The request is noticed before the keep question, so the user is not asked about a run that
    // is already ending.
    EXPECT_TRUE(Asked().empty());
}

TEST_F(Extraction, AskedToEndWhileTheKeepQuestionIsOpenLeavesTheSiteDatabase) {
    Embed(kProduct);
    Put("SITES.INI", "[My Server]");
    // The question closes without a Yes when the program is asked to end meanwhile.
    view_.whileAsking = [this] { view_.quit = true; };
    EXPECT_FALSE(Run(true));
    EXPECT_EQ(Asked(), std::vector<std::string>{kKeepQuestion});
    EXPECT_EQ(Text("SITES.INI"), "[My Server]");
    EXPECT_FALSE(fs_.DirectoryExists(std::string(kDest) + "\\Backup"));
    EXPECT_FALSE(Exists("readme.txt"));
}

// ---- names a damaged or altered archive may hold ----

struct RefusedNameRow {
    const char* what;
    std::vector<Entry> entries;  // after "first.txt"; the last one is refused, "after.txt" follows
    const char* reason;          // the reason the message ends with
};

using RefusedNameRows = std::vector<RefusedNameRow>;

const char* const kOutside = "the name climbs out of its folder through '..'";
const char* const kAbsolute = "the name is an absolute path";
const char* const kDrive = "the name begins with a drive letter";
const char* const kCharacters =
    "the name holds a control byte or one of < > : \" | ? *, which Windows file names cannot hold";
const char* const kDevice = "the name is a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
const char* const kTrailing = "a part of the name ends in a dot or a blank, which Windows drops from file names";

// The setup writes only inside its folder, each file once: an entry whose name leaves the
// folder, that no Windows file can have or whose file an earlier entry wrote ends the run
// as damaged before anything is done for it, backups wanted. The entries before it are
// installed; no other file anywhere, inside or outside the folder, is touched.
TEST(ExtractionRefuses, NamesThatLeaveTheFolderOrThatWindowsFoldsTogether) {
    const RefusedNameRows rows = {
        {"a parent folder", {{"..\\escape-dotdot.txt", "x"}}, kOutside},
        {"a parent folder further in", {{"sub\\..\\..\\escape-sub.txt", "x"}}, kOutside},
        {"dots and blanks Windows makes a parent folder", {{"... \\escape.txt", "x"}}, kOutside},
        {"the root of the current drive", {{"\\escape-root.txt", "x"}}, kAbsolute},
        {"a UNC name", {{"\\\\server\\share\\x.txt", "x"}}, kAbsolute},
        {"an absolute name over a system file", {{"C:\\windows\\win.ini", "x"}}, kDrive},
        {"drive-relative", {{"C:escape.txt", "x"}}, kDrive},
        {"a stream", {{"ads.txt:stream", "x"}}, kCharacters},
        {"a device", {{"CON", "x"}}, kDevice},
        {"a device with an extension, in a folder", {{"sub\\nul.txt", "x"}}, kDevice},
        {"a name ending in a dot", {{"Docs\\notes.", "x"}}, kTrailing},
        {"a folder ending in a blank", {{"Docs \\notes.txt", "x"}}, kTrailing},
        {"the same name again", {{"same.txt", "one"}, {"same.txt", "two"}}, codec::kSameNameReason},
        {"ASCII letters in another case", {{"Same.txt", "one"}, {"SAME.TXT", "two"}}, codec::kSameNameReason},
        {"Windows-1252 letters in another case", {{"caf\xE9.txt", "one"}, {"CAF\xC9.txt", "two"}}, codec::kSameNameReason},
        {"\xE4 and \xC4 in a folder", {{"\xE4\\a", "one"}, {"\xC4\\A", "two"}}, codec::kSameNameReason},
    };
    for (const RefusedNameRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<Entry> entries = {{"first.txt", "first"}};
        entries.insert(entries.end(), row.entries.begin(), row.entries.end());
        entries.push_back({"after.txt", "after"});
        runtime::TMemoryFileSystem fs;
        runtime::TMemoryResources resources;
        resources.AddResource("", "ARCHIVE", "DATA", Pack(entries));
        // What is there before: a system file, the user's files beside and in the folder.
        fs.AddFile("C:\\windows\\win.ini", FromText("[windows]"));
        fs.AddFile("C:\\Q\\mine.txt", FromText("mine"));
        fs.AddFile("C:\\escape-dotdot.txt", FromText("not the setup's"));
        std::map<std::string, Bytes> before;
        for (const std::string& path : fs.Files()) before[path] = fs.Contents(path);
        codec::TArchiveCodec codec(fs, resources);
        ScriptedView view;
        const app::TProductInfo product;
        app::TExtraction extraction(codec, fs, view, product);
        std::int32_t count = 0;
        std::string slash;
        const std::string& refused = row.entries.back().name;
        try {
            extraction.Run("C:\\Q", true, count, slash);
            ADD_FAILURE() << "no exception";
        } catch (const codec::EEntryNameRefused& e) {
            EXPECT_EQ(e.Message(), "Damaged archive: entry " + refused + " not installed: " + row.reason);
        }
        std::map<std::string, Bytes> after;
        for (const std::string& path : fs.Files()) after[path] = fs.Contents(path);
        std::map<std::string, Bytes> expected = before;
        expected["C:\\Q\\FIRST.TXT"] = FromText("first");
        // An earlier entry of the same name was installed as it should be.
        if (row.entries.size() > 1)
            expected["C:\\Q\\" + runtime::UpperAscii(row.entries[0].name)] = FromText(row.entries[0].text);
        EXPECT_EQ(after, expected);
        EXPECT_FALSE(fs.DirectoryExists("C:\\Q\\Backup"));
        EXPECT_EQ(fs.OpenHandles(), 0);
    }
}

TEST_F(Extraction, ArchiveWithoutEntriesInstallsNothing) {
    // Pack({}) is called explicitly because a bare {} would fit both overloads of Embed and not
    // compile.
    Embed(Pack({}));
    EXPECT_TRUE(Run(true));
    EXPECT_EQ(fileCount_, 0);
    EXPECT_TRUE(view_.events.empty());
    EXPECT_TRUE(fs_.Files().empty());
}

TEST_F(Extraction, MissingArchiveResourceRaisesTheResourceError) {
    try {
        // Nothing was embedded, so the run fails on opening the archive, before any line is shown.
        Run(false);
        ADD_FAILURE() << "no exception";
    } catch (const runtime::EResNotFound& e) {
        EXPECT_EQ(e.Message(), "Resource data not found");
    }
    EXPECT_TRUE(view_.events.empty());
}

// ---- Repaints at most every 50 ms ----

std::vector<Entry> Numbered(int count) {
    std::vector<Entry> entries;
    // Names and texts carry the index, so the tests can tell from a shown line which entry it
    // belongs to.
    for (int i = 0; i < count; ++i) entries.push_back({"e" + std::to_string(i) + ".txt", "entry " + std::to_string(i)});
    return entries;
}

// Ten small entries, each taking `perEntry` milliseconds: the line is shown for the first
// entry, then once the interval has passed (during the entry then being written), and
// always for the last; the bar ends full. The clock may wrap during the run.
TEST(ExtractionPace, TheLineAndTheBarAreShownAtMostOncePerInterval) {
    struct Row {
        const char* what;
        std::uint32_t start;
        std::uint32_t perEntry;
        std::vector<std::string> shown;
    };
    const std::vector<std::string> every = {"Extracting: e0.txt", "Extracting: e1.txt", "Extracting: e2.txt",
                                            "Extracting: e3.txt", "Extracting: e4.txt", "Extracting: e5.txt",
                                            "Extracting: e6.txt", "Extracting: e7.txt", "Extracting: e8.txt",
                                            "Extracting: e9.txt"};
    // With 10 ms an entry the clock reaches 50 during the fifth entry, e4, and 100 during the
    // tenth, e9. From 0xFFFFFFE0 the same 50 ms lead to 18, and the unsigned difference 18 -
    // 0xFFFFFFE0 is again 50, so elapsed time must be taken as a difference, not by comparing two
    // readings.
    const Row rows[] = {
        {"no time passes: the first and the last entry", 0, 0, {"Extracting: e0.txt", "Extracting: e9.txt"}},
        {"10 ms an entry: every fifth, and the last", 0, 10,
         {"Extracting: e0.txt", "Extracting: e4.txt", "Extracting: e9.txt"}},
        {"the same across the clock's wrap", 0xFFFFFFE0u, 10,
         {"Extracting: e0.txt", "Extracting: e4.txt", "Extracting: e9.txt"}},
        {"an entry longer than the interval: every entry", 0, 50, every},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        runtime::TMemoryFileSystem fs;
        runtime::TMemoryResources resources;
        resources.AddResource("", "ARCHIVE", "DATA", Pack(Numbered(10)));
        codec::TArchiveCodec codec(fs, resources);
        ScriptedView view;
        view.now = row.start;
        // Readings must cost no time here. Otherwise the lines shown would depend on how often the
        // extraction looks at the clock.
        view.tick = 0;
        view.perEntry = row.perEntry;
        const app::TProductInfo product;
        app::TExtraction extraction(codec, fs, view, product);
        codec.OnShowProgress = runtime::Bind<&app::TExtraction::ShowProgress>(&extraction);
        std::int32_t count = 0;
        std::string slash;
        EXPECT_TRUE(extraction.Run("C:\\Q", false, count, slash));
        EXPECT_EQ(view.events, row.shown);
        ASSERT_FALSE(view.progress.empty());
        EXPECT_EQ(view.progress.back(), 100);
        // Entries whose line was never shown are installed all the same: only the display is
        // thinned out.
        for (int i = 0; i < 10; ++i) EXPECT_TRUE(fs.FileExists("C:\\Q\\e" + std::to_string(i) + ".txt")) << i;
    }
}

// What the dialog shows when a question opens or an error ends the run is what it shows
// when every update is due, however few repaints there were before.
TEST(ExtractionPace, AQuestionAndAnErrorFindTheDialogUpToDate) {
    std::vector<Entry> entries = Numbered(6);
    // The site database comes fourth, after entries whose updates may have been held back, and the
    // damaged entry follows it. That gives one question and one error in a single run.
    entries[3] = {"SITES.INI", "[Kestrova Downloads]"};
    entries[4] = {"big.dat", LargeText()};
    // Packed and damaged once, so both runs read the same bytes and differ only in the clock.
    const Bytes damaged = Damage(Pack(entries), 4);
    struct Seen {
        std::vector<int> progressAtQuestions;
        std::string lastLine;
        int lastProgress = -1;
    };
    // Runs the same installation with a given clock step and returns what the dialog showed. The
    // site question gets No, so the run goes on to big.dat and ends there with the checksum error.
    const auto run = [&](std::uint32_t tick) {
        runtime::TMemoryFileSystem fs;
        runtime::TMemoryResources resources;
        resources.AddResource("", "ARCHIVE", "DATA", damaged);
        fs.AddFile("C:\\Q\\SITES.INI", FromText("[My Server]"));
        codec::TArchiveCodec codec(fs, resources);
        ScriptedView view;
        view.tick = tick;
        app::TProductInfo product;
        app::TExtraction extraction(codec, fs, view, product);
        codec.OnShowProgress = runtime::Bind<&app::TExtraction::ShowProgress>(&extraction);
        std::int32_t count = 0;
        std::string slash;
        EXPECT_THROW(extraction.Run("C:\\Q", false, count, slash), codec::EBadChecksum);
        std::string lastLine;
        for (const std::string& e : view.events)
            if (e.rfind("ask: ", 0) != 0) lastLine = e;
        // The question comes right after its entry's line.
        const auto asked = std::find(view.events.begin(), view.events.end(), kKeepQuestion);
        // The order of the tests matters: the position before the question is read only once it is
        // known that there is one.
        EXPECT_TRUE(asked != view.events.begin() && asked != view.events.end() && *(asked - 1) == "Extracting: SITES.INI");
        return Seen{view.progressAtQuestions, lastLine, view.progress.empty() ? -1 : view.progress.back()};
    };
    // With a step of 0 the clock never moves, so no update becomes due by time. With 1000 each one
    // is due.
    const Seen paced = run(0);
    const Seen everyUpdate = run(1000);
    EXPECT_EQ(paced.progressAtQuestions, everyUpdate.progressAtQuestions);
    EXPECT_EQ(paced.lastLine, "Extracting: big.dat");
    EXPECT_EQ(paced.lastLine, everyUpdate.lastLine);
    EXPECT_EQ(paced.lastProgress, everyUpdate.lastProgress);
    // Equal values alone would also pass if both runs had shown nothing (-1) or stayed at 0.
    EXPECT_GT(paced.lastProgress, 0);
}

}  // namespace
