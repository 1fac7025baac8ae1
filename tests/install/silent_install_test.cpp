// The installation without a window (setup.exe /S) over the memory file system: what it
// answers, what it installs, its outcome, and its log line by line; and the log file:
// UTF-8 lines with CR LF written as they come, its first and last lines, and a file that
// cannot be created.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/install_logic.h"
#include "app/setup_log_file.h"
#include "app/shell_links.h"
#include "app/silent_install.h"
#include "codec/archive_codec.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_registry.h"
#include "runtime/memory/memory_resources.h"
#include "tests/codec/codec_test_support.h"
#include "tests/install/recording_log.h"

namespace {

using codec_test::FromText;
using codec_test::ToText;

// The folder the registry's Programs value gives in these tests. The shortcut's expected path is
// this plus "\Quillon.lnk", so the tests can name it in full.
constexpr const char* kPrograms = "C:\\Users\\me\\Start Menu\\Programs";

// A shell link object that does what it is asked; the files it saved.
struct SavedLinks {
    // In the order of the Save calls, repeats kept, so a test can check how often a shortcut was
    // saved as well as where.
    std::vector<std::string> paths;
};

// Each method answers 0, the success result, so the shortcut steps run to their end with no shell
// behind them. A Save leaves its path in the shared list and writes nothing to the memory file
// system.
class AcceptingLink final : public app::IShellLinkObject {
public:
    explicit AcceptingLink(SavedLinks& saved) : saved_(saved) {}
    std::int32_t QueryPersistFile() override { return 0; }
    std::int32_t SetPath(const std::string&) override { return 0; }
    std::int32_t SetArguments(const std::string&) override { return 0; }
    std::int32_t SetDescription(const std::string&) override { return 0; }
    std::int32_t SetWorkingDirectory(const std::string&) override { return 0; }
    std::int32_t SetIconLocation(const std::string&, std::int32_t) override { return 0; }
    std::int32_t SetShowCmd(std::int32_t) override { return 0; }
    std::int32_t SetHotkey(std::uint16_t) override { return 0; }
    std::int32_t Resolve(std::uint32_t) override { return 0; }
    // Reports success but leaves the caller's string as it was, so no target can be read back
    // through this object.
    std::int32_t GetPath(std::string&) override { return 0; }
    std::int32_t Load(const std::string&, std::uint32_t) override { return 0; }
    std::int32_t Save(const std::string& path, bool) override {
        saved_.paths.push_back(path);
        return 0;
    }

private:
    SavedLinks& saved_;
};

// Each request gets a new link, owned by the caller. The links share one SavedLinks by reference,
// so the saved paths outlast the links themselves; the SavedLinks must outlive both the platform
// and its links.
class AcceptingPlatform final : public app::IShellLinkPlatform {
public:
    explicit AcceptingPlatform(SavedLinks& saved) : saved_(saved) {}
    std::int32_t CreateShellLink(std::unique_ptr<app::IShellLinkObject>& link) override {
        link = std::make_unique<AcceptingLink>(saved_);
        return 0;
    }
    std::uint32_t LastError() override { return 0; }

private:
    SavedLinks& saved_;
};

// The name is relative to the destination and may hold a subfolder, as in Help\guide.txt.
struct Entry {
    std::string name;
    std::string text;
};

// The order counts: files are packed, extracted and logged in it. The sizes count too: the guide
// is 17 bytes and QUILLON.EXE 30000, so a disk that fails after 1000 bytes lets the first file
// through and stops at the second. SITES.INI is the file for which the keep question is asked.
const std::vector<Entry> kProduct = {
    {"Help\\guide.txt", "The guide of 2.03"},
    {"QUILLON.EXE", codec_test::PatternText(30000, 7, 26)},
    {"SITES.INI", "[Kestrova Downloads]\r\n"},
    {"readme.txt", "Quillon 2.03"},
};

// The whole setup in memory: file system, resources, registry and shell links, joined by the real
// codec and installer code. GoogleTest builds a new fixture for each test, so files, resources and
// log lines do not carry over from one test to another.
class SilentInstall : public ::testing::Test {
protected:
    // The members are already built when this body runs: the codec and the links get their archive
    // and Programs value after they were constructed, but before a test installs anything.
    SilentInstall() {
        std::vector<codec_test::FileToPack> files;
        for (const Entry& e : kProduct) files.push_back({e.name, FromText(e.text), 0x5882A000, 0x20});
        // Packing has a fixture of its own, so the codec under test, codec_, is used just for
        // unpacking and starts with nothing done.
        codec_test::CodecFixture packer;
        resources_.AddResource("", "ARCHIVE", "DATA", codec_test::WriteArchive(packer.codec, codec::kMethodLzh, files));
        registry_.SetString("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Programs",
                            kPrograms);
    }

    // Runs against the fixture's own file system and log. Lines of a second call would follow
    // those of the first in log_, so a test that compares the log calls this once.
    app::TOutcome Install(const std::string& destination) {
        return app::SilentInstall(destination, fs_, codec_, system_, product_, log_);
    }
    std::string Text(const std::string& path) { return ToText(fs_.Contents(path)); }

    // Members are constructed in the order declared, and the later ones take the earlier ones as
    // arguments: codec_ needs fs_ and resources_, platform_ needs saved_, links_ needs platform_
    // and registry_, and system_ needs links_, writable_ and resources_. Keep that order when
    // adding or moving one.
    runtime::TMemoryFileSystem fs_;
    runtime::TMemoryResources resources_;
    codec::TArchiveCodec codec_{fs_, resources_};
    runtime::TMemoryRegistry registry_;
    SavedLinks saved_;
    AcceptingPlatform platform_{saved_};
    app::TShellLinks links_{platform_, registry_.Factory()};
    runtime::WritableRegistryFactory writable_ = registry_.WritableFactory();
    app::TSilentSystem system_{links_, writable_, resources_, 2027, 1, 3};
    app::TProductInfo product_;
    install_test::TRecordingLog log_;
};

TEST_F(SilentInstall, AFreshFolderIsMadeAndEveryFileInstalledWithTheShortcutButNoReadme) {
    // No UNINSTALLER resource has been added here, and the installation completes all the same.
    EXPECT_EQ(Install("C:\\some folder\\Quillon"), app::TOutcome::Completed);
    for (const Entry& e : kProduct) EXPECT_EQ(Text("C:\\some folder\\Quillon\\" + e.name), e.text) << e.name;
    // The backup question was answered Yes, yet no Backup folder appears, because a fresh folder
    // has no file to replace.
    EXPECT_FALSE(fs_.DirectoryExists("C:\\some folder\\Quillon\\Backup"));
    // One shortcut, two saves to the same path: it is first created and saved, then loaded again,
    // updated and saved once more.
    EXPECT_EQ(saved_.paths, (std::vector<std::string>{std::string(kPrograms) + "\\Quillon.lnk",
                                                      std::string(kPrograms) + "\\Quillon.lnk"}));
    // The record holds the shortcut, for the uninstall.
    EXPECT_EQ(app::ReadRecord(fs_, "C:\\some folder\\Quillon").record.shortcuts,
              (std::vector<app::TRecordedShortcut>{
                  {std::string(kPrograms) + "\\Quillon.lnk", "C:\\some folder\\Quillon\\QUILLON.EXE"}}));
    // The whole log is compared, so an added, missing or moved line fails the test. Yes to the
    // folder question makes no folder at that point; the first file written, Help\guide.txt,
    // brings it into being.
    EXPECT_EQ(log_.lines, (std::vector<std::string>{
                              "Destination: C:\\some folder\\Quillon",
                              "Question: The directory C:\\some folder\\Quillon does not exist. Create it? -- Yes",
                              "Folder not made now (made with the first file): C:\\some folder\\Quillon",
                              "Question: Do you want to backup replaced files ? -- Yes",
                              "Installing the files into C:\\some folder\\Quillon",
                              "Extracting: Help\\guide.txt",
                              "Installed: Help\\guide.txt",
                              "Extracting: QUILLON.EXE",
                              "Installed: QUILLON.EXE",
                              "Extracting: SITES.INI",
                              "Installed: SITES.INI",
                              "Extracting: readme.txt",
                              "Installed: readme.txt",
                              "The files are installed", "The Apps & features entry is written",
                              "Question: Add a shortcut to the Start Menu? -- Yes",
                              std::string("Shortcut made: ") + kPrograms + "\\Quillon.lnk",
                              "Question: Do you want to view the README file now? -- No",
                              "The installation is complete",
                          }));
}

// Over an earlier installation: the kept file is kept (its copy in Backup), every file
// replaced is backed up.
TEST_F(SilentInstall, OverAnEarlierInstallationTheKeptFileStaysAndReplacedFilesAreBackedUp) {
    // Two of the four product files are there beforehand. The other two, the guide and
    // QUILLON.EXE, replace nothing and so get no backup line. As C:\Q exists already, the folder
    // question is missing from the log as well.
    fs_.AddFile("C:\\Q\\SITES.INI", FromText("[My Server]"));
    fs_.AddFile("C:\\Q\\readme.txt", FromText("Quillon 2.02"));
    EXPECT_EQ(Install("C:\\Q"), app::TOutcome::Completed);
    EXPECT_EQ(Text("C:\\Q\\SITES.INI"), "[My Server]");
    EXPECT_EQ(Text("C:\\Q\\Backup\\SITES.INI"), "[My Server]");
    EXPECT_EQ(Text("C:\\Q\\Backup\\readme.txt"), "Quillon 2.02");
    EXPECT_EQ(Text("C:\\Q\\readme.txt"), "Quillon 2.03");
    const std::vector<std::string> expected = {
        "Destination: C:\\Q",
        "Question: Do you want to backup replaced files ? -- Yes",
        "Installing the files into C:\\Q",
        "Extracting: Help\\guide.txt",
        "Installed: Help\\guide.txt",
        "Extracting: QUILLON.EXE",
        "Installed: QUILLON.EXE",
        "Extracting: SITES.INI",
        "Question: There is currently a site database file. Do you want to keep the existing file?  -- Yes",
        "Copied into Backup: SITES.INI as Backup\\SITES.INI",
        "Kept as it was: SITES.INI",
        "Extracting: readme.txt",
        "Backed up: readme.txt as Backup\\readme.txt",
        "Installed: readme.txt",
    };
    // Checked before the resize, which would fill a shorter log up with empty lines. The cut
    // leaves the first 14 lines, down to the readme's; the closing lines are not compared here.
    ASSERT_GE(log_.lines.size(), expected.size());
    log_.lines.resize(expected.size());
    EXPECT_EQ(log_.lines, expected);
}

// Each failure ends the installation as Failed, its message the log's last line after the
// line of the entry it stopped at; the files before it stay installed.
TEST_F(SilentInstall, AFailureEndsItWithItsMessageInTheLog) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture: each works on the
        // file system passed to it, not on the fixture's.
        void (*arrange)(runtime::TMemoryFileSystem& fs);
        const char* destination;
        std::vector<std::string> tail;  // the log's last lines
    };
    const Case cases[] = {
        {"the destination lies below a file",
         [](runtime::TMemoryFileSystem& fs) { fs.AddFile("C:\\blocker", FromText("a file")); },
         "C:\\blocker\\Quillon",
         {"Extracting: Help\\guide.txt", "Error: A file or folder of that name is in the way"}},
        {"a file in use by another program",
         [](runtime::TMemoryFileSystem& fs) {
             // The locked file is the archive's second entry, so the guide is already installed
             // when the failure comes. Adding it also makes C:\Q exist.
             fs.AddFile("C:\\Q\\QUILLON.EXE", FromText("Quillon 2.02"));
             fs.SetLockedByOtherProcess("C:\\Q\\QUILLON.EXE", true);
         },
         "C:\\Q",
         {"Extracting: QUILLON.EXE", "Error: File in use by another process"}},
        {"a full disk",
         [](runtime::TMemoryFileSystem& fs) { fs.FailWritesAfter(1000); },
         "C:\\Q",
         {"Extracting: QUILLON.EXE", "Error: Stream write error"}},
    };
    // Each case has its own file system, codec and log, so one failure cannot colour the next. The
    // archive in resources_ and the links behind system_ are shared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runtime::TMemoryFileSystem fs;
        c.arrange(fs);
        codec::TArchiveCodec codec(fs, resources_);
        install_test::TRecordingLog log;
        EXPECT_EQ(app::SilentInstall(c.destination, fs, codec, system_, product_, log), app::TOutcome::Failed);
        // Needed before the erase: with fewer lines than the tail has, end() minus the tail's size
        // would point before begin(). An ASSERT that fails leaves the test at once, so the
        // remaining cases are not run.
        ASSERT_GE(log.lines.size(), c.tail.size());
        // Drops all but the last lines: with a tail of 2 and a log of 9, the first 7 go. The cast
        // makes the unsigned size a signed iterator distance.
        log.lines.erase(log.lines.begin(), log.lines.end() - static_cast<std::ptrdiff_t>(c.tail.size()));
        EXPECT_EQ(log.lines, c.tail);
        // saved_ is shared by the cases and never cleared, so this holds for the cases run so far
        // together: a failed installation saves no shortcut.
        EXPECT_TRUE(saved_.paths.empty());
    }
}

// A destination that cannot work fails the installation before anything is made, the
// reason in the log. The archive's own names count: its longest, Help\guide.txt, is not
// longer than the setup's Uninstall.exe.part, so 240 characters pass and 241 do not.
TEST_F(SilentInstall, ADestinationThatCannotWorkIsRefusedWithNothingMade) {
    // 3 + 237 = 240 characters. With the backslash and the 18 of Uninstall.exe.part that makes
    // 259, the most a 260-character buffer holds beside its closing zero. One more q gives 260 and
    // is refused.
    const std::string fits = "C:\\" + std::string(237, 'q');
    // The first destination is 241 characters long, one too many; the second is short but has a
    // drive in its middle, as when one path is pasted behind another.
    for (const std::string& destination :
         {"C:\\" + std::string(238, 'q'), std::string("C:\\QuillonC:\\Program Files\\Quillon")}) {
        SCOPED_TRACE(destination);
        runtime::TMemoryFileSystem fs;
        codec::TArchiveCodec codec(fs, resources_);
        install_test::TRecordingLog log;
        EXPECT_EQ(app::SilentInstall(destination, fs, codec, system_, product_, log), app::TOutcome::Failed);
        // Two lines are the entire log: no question is asked and no extraction begins. The reason
        // is taken from DestinationRefusal itself, so this checks that it reaches the log, not how
        // it is worded.
        EXPECT_EQ(log.lines, (std::vector<std::string>{
                                 "Destination: " + destination,
                                 "Destination refused: " +
                                     app::DestinationRefusal(destination, {"Help\\guide.txt", "QUILLON.EXE"}),
                             }));
        // The folder that would have to be made first, as the parent, for the destination with two
        // drives.
        EXPECT_FALSE(fs.DirectoryExists("C:\\QuillonC:"));
        EXPECT_FALSE(fs.DirectoryExists(destination));
    }
    // Installed in the fixture's own file system, which the refused destinations above never
    // touched.
    EXPECT_EQ(Install(fits), app::TOutcome::Completed);
    EXPECT_EQ(Text(fits + "\\readme.txt"), "Quillon 2.03");
}

// The uninstaller that the setup carries goes where the record goes: beside it once the
// installation has written anything (also when it then failed), nowhere when nothing
// was written.
TEST_F(SilentInstall, TheUninstallerGoesWithTheRecord) {
    const std::vector<std::uint8_t> uninstaller = {'M', 'Z', 'u'};
    // Added to the resources that system_ was built with, so it reaches each case below though
    // their file systems differ.
    resources_.AddResource("", "#10", "UNINSTALLER", uninstaller);
    struct Case {
        const char* what;
        void (*arrange)(runtime::TMemoryFileSystem& fs);
        const char* destination;
        app::TOutcome outcome;
        // One flag for both Uninstall.dat and Uninstall.exe: they must be there together or be
        // missing together, whatever the outcome.
        bool written;
    };
    const Case cases[] = {
        {"completed", [](runtime::TMemoryFileSystem&) {}, "C:\\Q", app::TOutcome::Completed, true},
        {"failed after the first file",
         [](runtime::TMemoryFileSystem& fs) {
             fs.AddFile("C:\\Q\\QUILLON.EXE", FromText("Quillon 2.02"));
             fs.SetLockedByOtherProcess("C:\\Q\\QUILLON.EXE", true);
         },
         "C:\\Q", app::TOutcome::Failed, true},
        {"failed before any file",
         [](runtime::TMemoryFileSystem& fs) { fs.AddFile("C:\\blocker", FromText("a file")); }, "C:\\blocker\\Q",
         app::TOutcome::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runtime::TMemoryFileSystem fs;
        c.arrange(fs);
        codec::TArchiveCodec codec(fs, resources_);
        install_test::TRecordingLog log;
        EXPECT_EQ(app::SilentInstall(c.destination, fs, codec, system_, product_, log), c.outcome);
        const std::string folder = std::string(c.destination) + "\\";
        EXPECT_EQ(fs.FileExists(folder + "Uninstall.dat"), c.written);
        EXPECT_EQ(fs.FileExists(folder + "Uninstall.exe"), c.written);
        // The bytes are compared where the file is expected; in the other case there is no file to
        // read.
        if (c.written) {
            EXPECT_EQ(fs.Contents(folder + "Uninstall.exe"), uninstaller);
        }
    }
}

TEST(SilentAnswers, YesToTheFolderTheBackupAndTheShortcutNoToTheReadmeAndToAnyOther) {
    struct Row {
        const char* question;
        bool yes;
    };
    // The folder question must name the very destination of the run, here "C:\x y" with its space.
    // The same wording for "C:\x" gets No, and so does a question that is not in the list of known
    // ones.
    const Row rows[] = {
        {"The directory C:\\x y does not exist. Create it?", true},
        {app::texts::kBackupQuestion, true},
        {app::texts::kShortcutQuestion, true},
        {app::texts::kReadmeQuestion, false},
        // The folder question for another folder, and a question the silent run does not know.
        {"The directory C:\\x does not exist. Create it?", false},
        {"A newer version is installed. Do you want to go on?", false},
    };
    for (const Row& row : rows) EXPECT_EQ(app::SilentAnswer(row.question, "C:\\x y"), row.yes) << row.question;
}

// ---- the log file ----

// Windows-1252's bytes of the tests' texts, as the system's conversion gives them.
std::string TestToUtf8(const std::string& ansi) {
    std::string utf8;
    for (const char byte : ansi) {
        // char may be signed: 0xE9 would then be negative, pass the test below as if it were ASCII
        // and be copied unchanged.
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // The byte's value is taken as the character's number, and two bytes are made of it.
            // For 0xE9: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. Windows-1252 agrees with this
            // from 0xA0 up but not from 0x80 to 0x9F, so texts for this helper must keep out of
            // that range.
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

TEST(LogFile, LinesInUtf8EndedByCrLfWrittenAsTheyCome) {
    runtime::TMemoryFileSystem fs;
    // 42 bytes, against 23 for the first new line with its CR LF: if the old file were written
    // over without being emptied, its end would show in the first comparison.
    fs.AddFile("C:\\Logs\\setup.log", FromText("an earlier run's log, longer than this one"));
    // Stays open to the end of the test; the two sharing checks at the bottom depend on that.
    app::TLogFile log(fs, "C:\\Logs\\setup.log", TestToUtf8);
    log.Line("Destination: C:\\Caf\xE9");
    // On the disk at once: nothing waits in a buffer of the program's.
    EXPECT_EQ(ToText(fs.Contents("C:\\Logs\\setup.log")), "Destination: C:\\Caf\xC3\xA9\r\n");
    // The CR and the LF inside the text become a space each, hence the two spaces expected, so one
    // message stays one line of the file. The empty text after it still gives a line, a bare CR
    // LF.
    log.Line("Error: two\r\nlines");
    log.Line("");
    EXPECT_EQ(ToText(fs.Contents("C:\\Logs\\setup.log")),
              "Destination: C:\\Caf\xC3\xA9\r\nError: two  lines\r\n\r\n");
    // Others may read it meanwhile, not write it.
    EXPECT_NE(fs.OpenFileStream("C:\\Logs\\setup.log", runtime::FileAccess::Read, runtime::FileShare::ReadWrite),
              nullptr);
    // Both attempts offer to share reading and writing, so they do not clash with the log's own
    // access; they differ just in the access they ask for, and it is the wish to write that is
    // turned down.
    EXPECT_EQ(fs.OpenFileStream("C:\\Logs\\setup.log", runtime::FileAccess::ReadWrite, runtime::FileShare::ReadWrite),
              nullptr);
}

TEST(LogFile, AFileThatCannotBeCreatedIsRefusedWithItsNameAndReason) {
    runtime::TMemoryFileSystem fs;
    fs.AddFile("C:\\blocker", FromText("a file"));
    fs.AddFile("C:\\busy.log", FromText("held"));
    fs.SetLockedByOtherProcess("C:\\busy.log", true);
    struct Row {
        const char* path;
        const char* message;
    };
    // Three ways to fail: a file where a folder should be, a folder that does not exist and is not
    // made for the log, and a file held by another program. The message quotes the path as given
    // and ends with the reason.
    const Row rows[] = {
        {"C:\\blocker\\setup.log", "The log file \"C:\\blocker\\setup.log\" cannot be created: Path not found"},
        {"C:\\no such folder\\setup.log",
         "The log file \"C:\\no such folder\\setup.log\" cannot be created: Path not found"},
        {"C:\\busy.log", "The log file \"C:\\busy.log\" cannot be created: File in use by another process"},
    };
    for (const Row& row : rows) {
        try {
            app::TLogFile log(fs, row.path, TestToUtf8);
            // Reached when the constructor did not throw. An exception of another type is not
            // caught here and fails the test through GoogleTest.
            ADD_FAILURE() << row.path << " was created";
        } catch (const app::ELogFileError& e) {
            EXPECT_EQ(e.Message(), row.message);
        }
    }
}

TEST(LogFile, TheFirstLineNamesTheProgramAndTheLastTheOutcomeAndExitCode) {
    const app::TProductInfo product;
    EXPECT_EQ(app::LogStartLine(product, "Z:\\dl\\setup.exe", "/S /LOG=C:\\l.txt"),
              "Quillon 2.03 setup (Z:\\dl\\setup.exe), command line: /S /LOG=C:\\l.txt");
    // An empty command line is written as (none), so the line does not simply break off after its
    // colon.
    EXPECT_EQ(app::LogStartLine(product, "setup.exe", ""), "Quillon 2.03 setup (setup.exe), command line: (none)");
    struct Row {
        app::TOutcome outcome;
        int exitCode;
        const char* line;
    };
    const Row rows[] = {
        {app::TOutcome::Completed, 0, "Setup ended: completed; exit code 0"},
        {app::TOutcome::Cancelled, 1602, "Setup ended: cancelled; exit code 1602"},
        {app::TOutcome::Failed, 1603, "Setup ended: failed; exit code 1603"},
        {app::TOutcome::NewerInstalled, 1638, "Setup ended: a newer version is installed; exit code 1638"},
        {app::TOutcome::BadCommandLine, 1639, "Setup ended: the command line is not understood; exit code 1639"},
    };
    // The code is checked by itself first, then within the line. LogEndLine is given the code
    // separately from the outcome, which is what lets the interactive case below pair a failure
    // with 0.
    for (const Row& row : rows) {
        EXPECT_EQ(app::ExitCode(row.outcome), row.exitCode);
        EXPECT_EQ(app::LogEndLine(row.outcome, app::ExitCode(row.outcome)), row.line);
    }
    // An interactive run ends with 0 whatever its outcome.
    EXPECT_EQ(app::LogEndLine(app::TOutcome::Failed, app::kInteractiveExitCode), "Setup ended: failed; exit code 0");
}

}  // namespace
