// The uninstaller's run from its temporary copy: the uninstall of an installation's
// record over the memory file system and registry, shown through scripted windows (the
// question, the progress dialog, the completion message, an error), its outcome and what
// it leaves for the uninstaller to do; and its self-removal's two halves over a recording
// system and the memory file system: the copy made under a name of its own and held
// unchanged until it has started, the original returning the copy's code, and the copy
// removing the uninstaller and the folders that held only it after it has handed its code
// over and the original has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/install_record.h"
#include "app/setup_log_file.h"
#include "app/uninstall_entry.h"
#include "app/uninstall_relay.h"
#include "app/uninstall_run.h"
#include "runtime/crc32.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_registry.h"
#include "tests/install/recording_log.h"

namespace {

using install_test::TRecordingLog;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The windows, scripted: what they were asked to do, in order; the question answered as set.
class ScriptedWindows final : public app::IUninstallWindows, private app::IUninstallProgress {
public:
    std::vector<std::string> shown;
    bool answer = true;

    bool Ask(const std::string& text) override {
        shown.push_back("question: " + text);
        return answer;
    }
    app::IUninstallProgress& ShowProgress() override {
        shown.push_back("progress shown");
        return *this;
    }
    void HideProgress() override { shown.push_back("progress hidden"); }
    void ShowMessage(const std::string& text) override { shown.push_back("message: " + text); }
    void ShowError(const std::string& text) override { shown.push_back("error: " + text); }

    bool Saw(const std::string& line) const { return std::find(shown.begin(), shown.end(), line) != shown.end(); }

private:
    void ShowFileText(const std::string& text) override { shown.push_back("file: " + text); }
    void ShowProgress(int percent) override { shown.push_back("bar: " + std::to_string(percent)); }
    void ProcessMessages() override {}
};

struct NoShortcuts final : app::IShortcutTargets {
    std::string TargetOf(const std::string&) override { return {}; }
};

constexpr const char* kFolder = "C:\\Program Files\\Quillon";
const std::string kProgram = std::string(kFolder) + "\\QUILLON.EXE";
const std::string kSites = std::string(kFolder) + "\\SITES.INI";
const std::string kUninstaller = std::string(kFolder) + "\\Uninstall.exe";
const std::string kRecord = std::string(kFolder) + "\\Uninstall.dat";
const std::string kQuestion = "Do you want to remove Quillon 2.03 and all of its files from your computer?";

// An installation of two files into a folder it made, with its record, its uninstaller
// and its Apps & features entry; the uninstaller's product is the sample's.
class Installed {
public:
    Installed() {
        fs.AddFile(kProgram, Bytes("the program"));
        fs.AddFile(kSites, Bytes("[Sites]"));
        fs.AddFile(kUninstaller, Bytes("MZ"));
        app::TInstallRecord record;
        record.productId = product_.Id;
        record.title = product_.Title;
        record.version = product_.Version;
        record.folder = kFolder;
        for (const auto& [name, text] : {std::pair{"QUILLON.EXE", "the program"}, std::pair{"SITES.INI", "[Sites]"}}) {
            app::TRecordedFile file;
            file.name = name;
            file.created = true;
            file.size = static_cast<std::uint32_t>(std::string(text).size());
            file.crc = runtime::Crc32(text, file.size);
            record.files.push_back(file);
        }
        record.folders = {kFolder};
        app::SaveRecord(fs, kFolder, record);
        app::WriteUninstallEntry(writable_, product_, app::TInstallation{kFolder, 18, 2027, 1, 3});
    }

    app::TUninstallRun Run(app::IUninstallWindows& windows) {
        return app::RunUninstall(kFolder, fs, windows, entry_, shortcuts_, log);
    }
    // Of the folder's files, only the uninstaller is left.
    bool OnlyTheUninstallerLeft() { return fs.Files().size() == 1 && fs.FileExists(kUninstaller); }
    bool EntryThere() const { return registry.HasKey(runtime::TRegistryRoot::MachineWide, app::EntryKey(product_)); }
    bool Logged(const std::string& line) const {
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    }

    runtime::TMemoryFileSystem fs;
    runtime::TMemoryRegistry registry;
    TRecordingLog log;

private:
    runtime::WritableRegistryFactory writable_ = registry.WritableFactory();
    app::TProductInfo product_;
    app::TRegistryEntry entry_{writable_, product_};
    NoShortcuts shortcuts_;
};

// Yes: the question, the progress dialog through each file, the completion message once
// the dialog is gone; the files, the record and the entry removed; the folder, which holds
// the uninstaller, left for the uninstaller to remove once it has gone itself.
TEST(UninstallRun, YesRemovesTheInstallationWithTheProgressShown) {
    Installed installed;
    ScriptedWindows windows;
    const app::TUninstallRun run = installed.Run(windows);
    EXPECT_EQ(run.outcome, app::TOutcome::Completed);
    EXPECT_TRUE(run.uninstallerGoes);
    EXPECT_EQ(run.foldersLeft, std::vector<std::string>{kFolder});
    EXPECT_EQ(windows.shown,
              (std::vector<std::string>{"question: " + kQuestion, "progress shown", "file: Removing: QUILLON.EXE",
                                        "bar: 0", "file: Removing: SITES.INI", "bar: 33", "file: Removing: ",
                                        "bar: 100", "progress hidden",
                                        "message: Quillon 2.03 was removed from your computer."}));
    EXPECT_TRUE(installed.OnlyTheUninstallerLeft());
    EXPECT_FALSE(installed.EntryThere());
    EXPECT_EQ(installed.log.lines.front(), "Question: " + kQuestion + " -- Yes");
    EXPECT_TRUE(installed.Logged("Removed the Apps & features entry: Quillon"));
}

// What the uninstall decides, as the run's outcome and exit code; whether the
// uninstaller then goes, and whether the entry stays for another run.
TEST(UninstallRun, EachOutcomeWithItsExitCode) {
    struct Case {
        const char* what;
        std::function<void(runtime::TMemoryFileSystem&, ScriptedWindows&)> arrange;
        app::TOutcome outcome;
        int exitCode;
        bool goes;
        const char* message;  // the last thing shown; none: only the question
    };
    const Case cases[] = {
        {"the question answered No", [](runtime::TMemoryFileSystem&, ScriptedWindows& w) { w.answer = false; },
         app::TOutcome::Cancelled, 1602, false, nullptr},
        {"a file the user changed",
         [](runtime::TMemoryFileSystem& fs, ScriptedWindows&) { fs.AddFile(kSites, Bytes("[My sites]")); },
         app::TOutcome::Completed, 0, true,
         "message: Quillon 2.03 was removed from your computer.\n\n"
         "These files were changed since they were installed and were left:\nC:\\Program Files\\Quillon\\SITES.INI"},
        {"a file in use",
         [](runtime::TMemoryFileSystem& fs, ScriptedWindows&) { fs.SetLockedByOtherProcess(kProgram, true); },
         app::TOutcome::Failed, 1603, false,
         "message: Quillon 2.03 was not removed completely.\n\nThese files are in use and were not removed; close "
         "the programs using them and run the uninstall again:\nC:\\Program Files\\Quillon\\QUILLON.EXE"},
        {"a damaged record",
         [](runtime::TMemoryFileSystem& fs, ScriptedWindows&) {
             std::vector<std::uint8_t> bytes = fs.Contents(kRecord);
             bytes.back() ^= 0xFF;
             fs.AddFile(kRecord, bytes);
         },
         app::TOutcome::Failed, 1603, false,
         "message: Nothing was removed: the installation record C:\\Program Files\\Quillon\\Uninstall.dat is "
         "damaged: its checksum does not match its bytes"},
        {"no record", [](runtime::TMemoryFileSystem& fs, ScriptedWindows&) { fs.EraseFile(kRecord); },
         app::TOutcome::Failed, 1603, false,
         "message: Nothing was removed: the installation record C:\\Program Files\\Quillon\\Uninstall.dat is "
         "missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installed installed;
        ScriptedWindows windows;
        c.arrange(installed.fs, windows);
        const std::vector<std::string> filesBefore = installed.fs.Files();
        const app::TUninstallRun run = installed.Run(windows);
        EXPECT_EQ(run.outcome, c.outcome);
        EXPECT_EQ(app::ExitCode(run.outcome), c.exitCode);
        EXPECT_EQ(run.uninstallerGoes, c.goes);
        if (!c.goes) {
            EXPECT_TRUE(run.foldersLeft.empty());
        }
        // The entry goes with the installation, and only then.
        EXPECT_EQ(installed.EntryThere(), !c.goes);
        if (c.message != nullptr) {
            EXPECT_EQ(windows.shown.back(), c.message);
        } else {
            EXPECT_EQ(windows.shown, std::vector<std::string>{"question: " + kQuestion});
            EXPECT_EQ(installed.fs.Files(), filesBefore);
        }
        // The progress dialog is never left shown behind a message.
        EXPECT_EQ(std::count(windows.shown.begin(), windows.shown.end(), "progress shown"),
                  std::count(windows.shown.begin(), windows.shown.end(), "progress hidden"));
    }
}

// An error that stops the uninstall (the registry refuses to remove the entry): shown as
// an error once the progress dialog is gone, logged, and the run fails with the
// uninstaller kept.
TEST(UninstallRun, AnErrorIsShownAndLoggedWithTheProgressHidden) {
    Installed installed;
    installed.registry.Refuse(runtime::TRegistryRoot::MachineWide, 5);
    ScriptedWindows windows;
    const app::TUninstallRun run = installed.Run(windows);
    EXPECT_EQ(run.outcome, app::TOutcome::Failed);
    EXPECT_FALSE(run.uninstallerGoes);
    ASSERT_GE(windows.shown.size(), 2u);
    EXPECT_EQ(windows.shown[windows.shown.size() - 2], "progress hidden");
    EXPECT_EQ(windows.shown.back().rfind("error: ", 0), 0u) << windows.shown.back();
    EXPECT_EQ(installed.log.lines.back(), "Error: " + windows.shown.back().substr(7));
    EXPECT_TRUE(installed.EntryThere());
}

TEST(UninstallRun, SilentlyTheQuestionIsAnsweredYes) {
    Installed installed;
    app::TNoWindows none;
    EXPECT_EQ(installed.Run(none).outcome, app::TOutcome::Completed);
    EXPECT_TRUE(installed.OnlyTheUninstallerLeft());
}

TEST(UninstallRun, TheLogsFirstAndLastLines) {
    const app::TProductInfo product;
    EXPECT_EQ(app::UninstallStartLine(product, "C:\\Temp\\Uninstall-0000002A.exe", "C:\\Q", ""),
              "Quillon 2.03 uninstall (C:\\Temp\\Uninstall-0000002A.exe) of C:\\Q, command line: (none)");
    EXPECT_EQ(app::UninstallStartLine(product, "U.exe", "C:\\Q", "/S"),
              "Quillon 2.03 uninstall (U.exe) of C:\\Q, command line: /S");
    EXPECT_EQ(app::LogEndLine(app::TOutcome::Cancelled, 1602, app::texts::kLogUninstallEnd),
              "Uninstall ended: cancelled; exit code 1602");
}

// ---- the self-removal ----

// The system as the two halves see it: every call recorded in order, with what it was given.
class RecordingRelay final : public app::IRelayPlatform {
public:
    std::vector<std::string> calls;
    std::string program = "C:\\Program Files\\Quillon\\Uninstall.exe";
    std::vector<std::uint32_t> numbers{0x2A};
    std::function<std::optional<int>()> copyRuns = [] { return std::optional<int>(1602); };
    bool markAllowed = true;
    runtime::TMemoryFileSystem* fs = nullptr;  // to see what the original's file is when a call comes
    std::string original = "C:\\Program Files\\Quillon\\Uninstall.exe";

    std::string ProgramPath() override { return program; }
    std::string TemporaryFolder() override { return "C:\\Temp\\"; }
    std::uint32_t RandomNumber() override {
        const std::uint32_t n = numbers.front();
        if (numbers.size() > 1) numbers.erase(numbers.begin());
        return n;
    }
    std::optional<int> RunCopy(const std::string& copy, const std::string& folder, std::string_view arguments,
                               std::unique_ptr<runtime::TFileStream> held) override {
        // Whether the copy is held as it is started: no one else may write it meanwhile.
        const bool writable =
            fs->OpenFileStream(copy, runtime::FileAccess::ReadWrite, runtime::FileShare::ReadWrite) != nullptr;
        calls.push_back("run " + copy + " for " + folder + " with " + std::string(arguments) +
                        (held && !writable ? " (held)" : " (not held)"));
        held.reset();
        return copyRuns();
    }
    void HandOverExitCode(int code) override { calls.push_back("hand over " + std::to_string(code)); }
    void WaitForOriginal() override {
        calls.push_back(std::string("wait for the original (") +
                        (fs->FileExists(original) ? "still there" : "gone") + ")");
    }
    bool RemoveAtRestart(const std::string& path) override {
        calls.push_back("mark " + path);
        return markAllowed;
    }
};

class Relay : public ::testing::Test {
protected:
    // The system an uninstaller runs on: its program and the temporary folder; a fresh one
    // for each row of a table.
    struct TSystem {
        runtime::TMemoryFileSystem fs;
        RecordingRelay relay;
    };
    std::unique_ptr<TSystem> Fresh() const {
        auto system = std::make_unique<TSystem>();
        system->fs.AddFile(system->relay.program, kBytes);
        system->fs.AddFolder("C:\\Temp");
        system->relay.fs = &system->fs;
        return system;
    }

    const std::vector<std::uint8_t> kBytes = {'M', 'Z', 1, 2, 3};
    const std::unique_ptr<TSystem> system_ = Fresh();
    runtime::TMemoryFileSystem& fs_ = system_->fs;
    RecordingRelay& relay_ = system_->relay;
};

TEST_F(Relay, TheOriginalRunsACopyOfItselfAndReturnsItsCode) {
    relay_.numbers = {0xDEADBEEF};
    EXPECT_EQ(app::RunThroughCopy(relay_, fs_, "/S /LOG=u.log"), 1602);
    EXPECT_EQ(relay_.calls, std::vector<std::string>{
                                "run C:\\Temp\\Uninstall-DEADBEEF.exe for C:\\Program Files\\Quillon with /S /LOG=u.log (held)"});
    EXPECT_EQ(fs_.Contents("C:\\Temp\\Uninstall-DEADBEEF.exe"), kBytes);
    EXPECT_EQ(fs_.Contents(relay_.program), kBytes);
    EXPECT_EQ(fs_.OpenHandles(), 0);
}

TEST_F(Relay, ATakenNameIsNeverOpenedTheNextIsTried) {
    const std::vector<std::uint8_t> someoneElses = {'x'};
    fs_.AddFile("C:\\Temp\\Uninstall-00000001.exe", someoneElses);
    fs_.AddLink("C:\\Temp\\Uninstall-00000002.exe", "C:\\Windows\\win.ini");
    relay_.numbers = {1, 2, 3};
    EXPECT_EQ(app::CopyUnderNewName(fs_, relay_.program, "C:\\Temp\\", relay_), "C:\\Temp\\Uninstall-00000003.exe");
    EXPECT_EQ(fs_.Contents("C:\\Temp\\Uninstall-00000001.exe"), someoneElses);
    EXPECT_EQ(fs_.Find("C:\\Windows\\win.ini"), nullptr);
    EXPECT_EQ(fs_.Contents("C:\\Temp\\Uninstall-00000003.exe"), kBytes);
}

TEST_F(Relay, TheCopyNotMadeOrNotStartedNamesWhyAndLeavesNothing) {
    struct Case {
        const char* what;
        std::function<void(runtime::TMemoryFileSystem&, RecordingRelay&)> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"a temporary folder that may not be written",
         [](runtime::TMemoryFileSystem& fs, RecordingRelay&) { fs.FailCreateOf("C:\\Temp\\Uninstall-0000002A.exe"); },
         "The uninstaller cannot copy itself into the temporary folder \"C:\\Temp\\\": File access denied"},
        {"a full disk", [](runtime::TMemoryFileSystem& fs, RecordingRelay&) { fs.FailWritesAfter(2); },
         "The uninstaller cannot copy itself into the temporary folder \"C:\\Temp\\\": Stream write error"},
        {"every name taken",
         [](runtime::TMemoryFileSystem& fs, RecordingRelay&) { fs.AddFile("C:\\Temp\\Uninstall-0000002A.exe", {'x'}); },
         "The uninstaller cannot copy itself into the temporary folder \"C:\\Temp\\\": every name tried is taken"},
        {"a copy that cannot be started",
         [](runtime::TMemoryFileSystem&, RecordingRelay& relay) {
             relay.copyRuns = []() -> std::optional<int> {
                 throw app::ECopyNotStarted("C:\\Temp\\Uninstall-0000002A.exe", "Access denied");
             };
         },
         "The uninstaller's temporary copy \"C:\\Temp\\Uninstall-0000002A.exe\" cannot be started: Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto system = Fresh();
        runtime::TMemoryFileSystem& fs = system->fs;
        RecordingRelay& relay = system->relay;
        c.arrange(fs, relay);
        const bool taken = fs.FileExists("C:\\Temp\\Uninstall-0000002A.exe");
        std::string message;
        try {
            app::RunThroughCopy(relay, fs, "");
        } catch (const runtime::Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        EXPECT_EQ(fs.FileExists("C:\\Temp\\Uninstall-0000002A.exe"), taken);
        EXPECT_EQ(fs.OpenHandles(), 0);
    }
}

// Another of the user's programs at the copy in the temporary folder between its writing
// and its start: a copy changed meanwhile is refused, and so is one that it holds open
// for writing (it could change it after the comparison); neither is started.
TEST_F(Relay, ACopyChangedOrHeldForWritingIsNotStarted) {
    const std::string copy = "C:\\Temp\\Uninstall-0000002A.exe";
    const std::string refused = "The uninstaller's temporary copy \"" + copy + "\" is not started: ";
    struct Case {
        const char* what;
        std::function<void(runtime::TMemoryFileSystem&, std::unique_ptr<runtime::TFileStream>&)> meanwhile;
        std::string message;
        bool copyStays;  // (the other program's handle keeps it from being removed)
    };
    const Case cases[] = {
        {"a byte changed",
         [&](runtime::TMemoryFileSystem& fs, std::unique_ptr<runtime::TFileStream>&) {
             fs.Find(copy)->data[2] ^= 0x80;
         },
         refused + app::texts::kCopyChanged, false},
        {"bytes added",
         [&](runtime::TMemoryFileSystem& fs, std::unique_ptr<runtime::TFileStream>&) {
             fs.Find(copy)->data.push_back(0);
         },
         refused + app::texts::kCopyChanged, false},
        {"open for writing, not yet changed",
         [&](runtime::TMemoryFileSystem& fs, std::unique_ptr<runtime::TFileStream>& theirs) {
             theirs = fs.OpenFileStream(copy, runtime::FileAccess::ReadWrite, runtime::FileShare::ReadWrite);
             ASSERT_NE(theirs, nullptr);
         },
         refused + app::texts::kCopyOpenForWriting, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto system = Fresh();
        runtime::TMemoryFileSystem& fs = system->fs;
        RecordingRelay& relay = system->relay;
        std::unique_ptr<runtime::TFileStream> theirs;
        fs.BeforeOpenOf(copy, [&] { c.meanwhile(fs, theirs); });
        std::string message;
        try {
            app::RunThroughCopy(relay, fs, "");
        } catch (const app::ECopyNotHeld& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(relay.calls, std::vector<std::string>{});
        EXPECT_EQ(fs.FileExists(copy), c.copyStays);
        theirs.reset();
        EXPECT_EQ(fs.OpenHandles(), 0);
    }
}

TEST_F(Relay, ACopyThatEndsWithoutACodeIsAFailure) {
    relay_.copyRuns = [] { return std::optional<int>(); };
    EXPECT_THROW(app::RunThroughCopy(relay_, fs_, ""), app::ECopyWithoutCode);
}

// The copy's end: its code handed over first, then the original waited for, and only
// then the uninstaller removed, with the folders that the installation made and the
// uninstall left when they are empty now (a folder that holds the user's file stays, and
// so does the one it lies in); the copy marked in any case.
TEST_F(Relay, TheCopyRemovesTheUninstallerOnlyOnceTheOriginalHasEnded) {
    struct Case {
        const char* what;
        bool goes;
        bool usersFile;
        bool markAllowed;
        std::vector<std::string> logged;
        std::vector<std::string> folders;  // left of C:\Apps
    };
    const std::string copy = "C:\\Temp\\Uninstall-0000002A.exe";
    const std::string folder = "C:\\Apps\\Acme\\Quillon";
    const std::string uninstaller = folder + "\\Uninstall.exe";
    const Case cases[] = {
        {"removed, the folders empty then", true, false, true,
         {"Removed: " + uninstaller, "Removed folder: " + folder, "Removed folder: C:\\Apps\\Acme",
          "Removed when Windows next starts: " + copy},
         {"C:\\Apps"}},
        {"removed, the folder holding the user's file", true, true, true,
         {"Removed: " + uninstaller, "Removed when Windows next starts: " + copy},
         {"C:\\Apps", "C:\\Apps\\Acme", folder}},
        {"kept (No, an error, files in use)", false, false, true, {"Removed when Windows next starts: " + copy},
         {"C:\\Apps", "C:\\Apps\\Acme", folder}},
        {"an uninstall for one user", true, false, false,
         {"Removed: " + uninstaller, "Removed folder: " + folder, "Removed folder: C:\\Apps\\Acme",
          "Left in the temporary folder (no right to have it removed when Windows next starts): " + copy},
         {"C:\\Apps"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runtime::TMemoryFileSystem fs;
        fs.AddFile(uninstaller, kBytes);
        if (c.usersFile) fs.AddFile(folder + "\\SITES.INI", {'x'});
        RecordingRelay relay;
        relay.fs = &fs;
        relay.original = uninstaller;
        relay.program = copy;
        relay.markAllowed = c.markAllowed;
        TRecordingLog log;
        app::FinishCopy(relay, fs, folder, 0, c.goes, {folder, "C:\\Apps\\Acme"}, log);
        EXPECT_EQ(relay.calls,
                  (std::vector<std::string>{"hand over 0", "wait for the original (still there)", "mark " + copy}));
        EXPECT_EQ(log.lines, c.logged);
        EXPECT_EQ(fs.FileExists(uninstaller), !c.goes);
        std::vector<std::string> left;
        for (const std::string& f : {std::string("C:\\Apps"), std::string("C:\\Apps\\Acme"), folder})
            if (fs.DirectoryExists(f)) left.push_back(f);
        EXPECT_EQ(left, c.folders);
    }
}

TEST_F(Relay, AnUninstallerStillInUseIsLoggedAndTheRestGoesOn) {
    fs_.SetLockedByOtherProcess(relay_.program, true);
    relay_.program = "C:\\Temp\\Uninstall-0000002A.exe";
    TRecordingLog log;
    app::FinishCopy(relay_, fs_, "C:\\Program Files\\Quillon", 1603, true, {"C:\\Program Files\\Quillon"}, log);
    EXPECT_EQ(relay_.calls.front(), "hand over 1603");
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "Not removed: C:\\Program Files\\Quillon\\Uninstall.exe (File in use by another process)",
                             "Removed when Windows next starts: C:\\Temp\\Uninstall-0000002A.exe"}));
    EXPECT_TRUE(fs_.DirectoryExists("C:\\Program Files\\Quillon"));
}

TEST(UninstallFolder, IsTheProgramsFolder) {
    EXPECT_EQ(app::FolderOfProgram("C:\\Program Files\\Quillon\\Uninstall.exe"), "C:\\Program Files\\Quillon");
    EXPECT_EQ(app::FolderOfProgram("C:\\Uninstall.exe"), "C:\\");
    EXPECT_EQ(app::FolderOfProgram("Uninstall.exe"), "");
}

}  // namespace
