// The uninstaller's run from its temporary copy (the question, the removal, the
// completion message, the exit codes) with scripted windows, and its self-removal's two
// halves over a recording system and the memory file system: the copy made under a name
// of its own, the original returning the copy's code, and the copy removing the
// uninstaller only after it has handed its code over and the original has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/uninstall_relay.h"
#include "app/uninstall_run.h"
#include "runtime/memory/memory_file_system.h"

namespace {

struct TRecordingLog final : app::ISetupLog {
    std::vector<std::string> lines;
    void Line(const std::string& text) override { lines.push_back(text); }
};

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

private:
    void ShowFileText(const std::string& text) override { shown.push_back("file: " + text); }
    void ShowProgress(int percent) override { shown.push_back("bar: " + std::to_string(percent)); }
    void ProcessMessages() override {}
};

class ScriptedRemoval final : public app::IInstallationRemoval {
public:
    std::function<app::TRemovalResult(app::IUninstallProgress&)> remove = [](app::IUninstallProgress&) {
        return app::TRemovalResult{};
    };
    int runs = 0;
    app::TRemovalResult Remove(app::IUninstallProgress& progress, app::ISetupLog&) override {
        ++runs;
        return remove(progress);
    }
};

const app::TProductInfo kProduct;
const std::string kQuestion = "Do you want to remove Quillon 2.03 and all of its components?";

TEST(UninstallRun, NoToTheQuestionRemovesNothingAndShowsNothingMore) {
    ScriptedWindows windows;
    windows.answer = false;
    ScriptedRemoval removal;
    TRecordingLog log;
    const app::TUninstallRun run = app::RunUninstall(kProduct, windows, removal, log);
    EXPECT_EQ(run.end, app::TUninstallEnd::Cancelled);
    EXPECT_FALSE(run.uninstallerGoes);
    EXPECT_EQ(app::UninstallExitCode(run.end), 1602);
    EXPECT_EQ(removal.runs, 0);
    EXPECT_EQ(windows.shown, std::vector<std::string>{"question: " + kQuestion});
    EXPECT_EQ(log.lines, std::vector<std::string>{"Answered No: " + kQuestion});
}

TEST(UninstallRun, YesRemovesWithTheProgressShownThenSaysSo) {
    ScriptedWindows windows;
    ScriptedRemoval removal;
    removal.remove = [](app::IUninstallProgress& progress) {
        progress.ShowFileText("Removing: C:\\Program Files\\Quillon\\QUILLON.EXE");
        progress.ShowProgress(100);
        return app::TRemovalResult{};
    };
    TRecordingLog log;
    const app::TUninstallRun run = app::RunUninstall(kProduct, windows, removal, log);
    EXPECT_EQ(run.end, app::TUninstallEnd::Completed);
    EXPECT_TRUE(run.uninstallerGoes);
    EXPECT_EQ(app::UninstallExitCode(run.end), 0);
    EXPECT_EQ(windows.shown, (std::vector<std::string>{"question: " + kQuestion, "progress shown",
                                                       "file: Removing: C:\\Program Files\\Quillon\\QUILLON.EXE",
                                                       "bar: 100", "progress hidden",
                                                       "message: Quillon 2.03 was removed from your computer."}));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Answered Yes: " + kQuestion});
}

// The files the removal left: named in the completion message and the log; files in use
// keep the uninstaller (and the entry) for another run and fail the run.
TEST(UninstallRun, FilesLeftAreNamedAndInUseKeepsTheUninstaller) {
    struct Case {
        const char* what;
        app::TRemovalResult left;
        app::TUninstallEnd end;
        bool goes;
        const char* message;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"changed files", {{"C:\\Q\\SITES.INI", "C:\\Q\\readme.txt"}, {}}, app::TUninstallEnd::Completed, true,
         "Quillon 2.03 was removed from your computer, apart from these files.\n\n"
         "Changed since they were installed, so left in place:\nC:\\Q\\SITES.INI\nC:\\Q\\readme.txt",
         {"Left, changed since it was installed: C:\\Q\\SITES.INI",
          "Left, changed since it was installed: C:\\Q\\readme.txt"}},
        {"a file in use", {{}, {"C:\\Q\\QUILLON.EXE"}}, app::TUninstallEnd::Failed, false,
         "Quillon 2.03 was removed from your computer, apart from these files.\n\n"
         "In use by another program, so not removed (run the uninstall again once that program has ended):\n"
         "C:\\Q\\QUILLON.EXE",
         {"Left, in use: C:\\Q\\QUILLON.EXE"}},
        {"both", {{"C:\\Q\\SITES.INI"}, {"C:\\Q\\QUILLON.EXE"}}, app::TUninstallEnd::Failed, false,
         "Quillon 2.03 was removed from your computer, apart from these files.\n\n"
         "Changed since they were installed, so left in place:\nC:\\Q\\SITES.INI\n\n"
         "In use by another program, so not removed (run the uninstall again once that program has ended):\n"
         "C:\\Q\\QUILLON.EXE",
         {"Left, changed since it was installed: C:\\Q\\SITES.INI", "Left, in use: C:\\Q\\QUILLON.EXE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedWindows windows;
        ScriptedRemoval removal;
        removal.remove = [&](app::IUninstallProgress&) { return c.left; };
        TRecordingLog log;
        const app::TUninstallRun run = app::RunUninstall(kProduct, windows, removal, log);
        EXPECT_EQ(run.end, c.end);
        EXPECT_EQ(run.uninstallerGoes, c.goes);
        EXPECT_EQ(windows.shown.back(), std::string("message: ") + c.message);
        std::vector<std::string> expected{"Answered Yes: " + kQuestion};
        expected.insert(expected.end(), c.logged.begin(), c.logged.end());
        EXPECT_EQ(log.lines, expected);
    }
}

TEST(UninstallRun, AnErrorIsShownAndLoggedWithTheProgressHidden) {
    ScriptedWindows windows;
    ScriptedRemoval removal;
    removal.remove = [](app::IUninstallProgress&) -> app::TRemovalResult {
        throw std::runtime_error("The installation record is damaged");
    };
    TRecordingLog log;
    const app::TUninstallRun run = app::RunUninstall(kProduct, windows, removal, log);
    EXPECT_EQ(run.end, app::TUninstallEnd::Failed);
    EXPECT_FALSE(run.uninstallerGoes);
    EXPECT_EQ(app::UninstallExitCode(run.end), 1603);
    EXPECT_EQ(windows.shown, (std::vector<std::string>{"question: " + kQuestion, "progress shown", "progress hidden",
                                                       "error: The installation record is damaged"}));
    EXPECT_EQ(log.lines.back(), "Error: The installation record is damaged");
}

TEST(UninstallRun, SilentlyTheQuestionIsAnsweredYes) {
    app::TNoWindows none;
    ScriptedRemoval removal;
    TRecordingLog log;
    const app::TUninstallRun run = app::RunUninstall(kProduct, none, removal, log);
    EXPECT_EQ(run.end, app::TUninstallEnd::Completed);
    EXPECT_EQ(removal.runs, 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Answered Yes: " + kQuestion});
}

TEST(UninstallRun, TheLogsFirstAndLastLines) {
    EXPECT_EQ(app::UninstallStartLine(kProduct, "C:\\Temp\\Uninstall-0000002A.exe", "C:\\Q", ""),
              "Quillon 2.03 uninstall (C:\\Temp\\Uninstall-0000002A.exe) of C:\\Q, command line: (none)");
    EXPECT_EQ(app::UninstallStartLine(kProduct, "U.exe", "C:\\Q", "/S"), "Quillon 2.03 uninstall (U.exe) of C:\\Q, command line: /S");
    struct Case {
        app::TUninstallEnd end;
        const char* line;
    };
    for (const Case& c : {Case{app::TUninstallEnd::Completed, "Uninstall ended: completed; exit code 0"},
                          Case{app::TUninstallEnd::Cancelled, "Uninstall ended: cancelled; exit code 1602"},
                          Case{app::TUninstallEnd::Failed, "Uninstall ended: failed; exit code 1603"},
                          Case{app::TUninstallEnd::BadCommandLine,
                               "Uninstall ended: the command line is not understood; exit code 1639"}})
        EXPECT_EQ(app::UninstallEndLine(c.end), c.line);
}

// ---- the self-removal ----

// The system as the two halves see it: every call recorded in order, with what it was given.
class RecordingRelay final : public app::IRelayPlatform {
public:
    std::vector<std::string> calls;
    std::string program = "C:\\Program Files\\Quillon\\Uninstall.exe";
    std::vector<std::uint32_t> numbers{0x2A};
    std::function<std::optional<int>()> copyRuns = [] { return std::optional<int>(1602); };
    bool folderRemoved = true;
    bool markAllowed = true;
    runtime::TMemoryFileSystem* fs = nullptr;  // to see what the original's file is when a call comes

    std::string ProgramPath() override { return program; }
    std::string TemporaryFolder() override { return "C:\\Temp\\"; }
    std::uint32_t RandomNumber() override {
        const std::uint32_t n = numbers.front();
        if (numbers.size() > 1) numbers.erase(numbers.begin());
        return n;
    }
    std::optional<int> RunCopy(const std::string& copy, const std::string& folder, std::string_view arguments) override {
        calls.push_back("run " + copy + " for " + folder + " with " + std::string(arguments));
        return copyRuns();
    }
    void HandOverExitCode(int code) override { calls.push_back("hand over " + std::to_string(code)); }
    void WaitForOriginal() override {
        calls.push_back(std::string("wait for the original (") +
                        (fs->FileExists("C:\\Program Files\\Quillon\\Uninstall.exe") ? "still there" : "gone") + ")");
    }
    bool RemoveEmptyFolder(const std::string& folder) override {
        calls.push_back("remove folder " + folder);
        return folderRemoved;
    }
    bool RemoveAtRestart(const std::string& path) override {
        calls.push_back("mark " + path);
        return markAllowed;
    }
};

class Relay : public ::testing::Test {
protected:
    Relay() {
        fs_.AddFile(relay_.program, kBytes);
        fs_.AddFolder("C:\\Temp");
        relay_.fs = &fs_;
    }
    const std::vector<std::uint8_t> kBytes = {'M', 'Z', 1, 2, 3};
    runtime::TMemoryFileSystem fs_;
    RecordingRelay relay_;
};

TEST_F(Relay, TheOriginalRunsACopyOfItselfAndReturnsItsCode) {
    relay_.numbers = {0xDEADBEEF};
    EXPECT_EQ(app::RunThroughCopy(relay_, fs_, "/S /LOG=u.log"), 1602);
    EXPECT_EQ(relay_.calls, std::vector<std::string>{
                                "run C:\\Temp\\Uninstall-DEADBEEF.exe for C:\\Program Files\\Quillon with /S /LOG=u.log"});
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
        runtime::TMemoryFileSystem fs;
        fs.AddFile(relay_.program, kBytes);
        fs.AddFolder("C:\\Temp");
        RecordingRelay relay;
        relay.fs = &fs;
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

TEST_F(Relay, ACopyThatEndsWithoutACodeIsAFailure) {
    relay_.copyRuns = [] { return std::optional<int>(); };
    EXPECT_THROW(app::RunThroughCopy(relay_, fs_, ""), app::ECopyWithoutCode);
}

// The copy's end: its code handed over first, then the original waited for, and only
// then the uninstaller (and the folder, when empty) removed; the copy marked in any case.
TEST_F(Relay, TheCopyRemovesTheUninstallerOnlyOnceTheOriginalHasEnded) {
    struct Case {
        const char* what;
        bool goes;
        bool folderRemoved;
        bool markAllowed;
        std::vector<std::string> calls;
        std::vector<std::string> logged;
    };
    const std::string copy = "C:\\Temp\\Uninstall-0000002A.exe";
    const Case cases[] = {
        {"removed, the folder empty", true, true, true,
         {"hand over 0", "wait for the original (still there)", "remove folder C:\\Program Files\\Quillon",
          "mark " + copy},
         {"Removed: C:\\Program Files\\Quillon\\Uninstall.exe", "Removed: C:\\Program Files\\Quillon",
          "Removed when Windows next starts: " + copy}},
        {"removed, the folder holding more", true, false, true,
         {"hand over 0", "wait for the original (still there)", "remove folder C:\\Program Files\\Quillon",
          "mark " + copy},
         {"Removed: C:\\Program Files\\Quillon\\Uninstall.exe", "Removed when Windows next starts: " + copy}},
        {"kept (No, an error, files in use)", false, true, true,
         {"hand over 0", "wait for the original (still there)", "mark " + copy},
         {"Removed when Windows next starts: " + copy}},
        {"an uninstall for one user", true, true, false,
         {"hand over 0", "wait for the original (still there)", "remove folder C:\\Program Files\\Quillon",
          "mark " + copy},
         {"Removed: C:\\Program Files\\Quillon\\Uninstall.exe", "Removed: C:\\Program Files\\Quillon",
          "Left in the temporary folder (no right to have it removed when Windows next starts): " + copy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runtime::TMemoryFileSystem fs;
        fs.AddFile("C:\\Program Files\\Quillon\\Uninstall.exe", kBytes);
        RecordingRelay relay;
        relay.fs = &fs;
        relay.program = copy;
        relay.folderRemoved = c.folderRemoved;
        relay.markAllowed = c.markAllowed;
        TRecordingLog log;
        app::FinishCopy(relay, fs, "C:\\Program Files\\Quillon", 0, c.goes, log);
        EXPECT_EQ(relay.calls, c.calls);
        EXPECT_EQ(log.lines, c.logged);
        EXPECT_EQ(fs.FileExists("C:\\Program Files\\Quillon\\Uninstall.exe"), !c.goes);
    }
}

TEST_F(Relay, AnUninstallerStillInUseIsLoggedAndTheRestGoesOn) {
    fs_.SetLockedByOtherProcess(relay_.program, true);
    relay_.program = "C:\\Temp\\Uninstall-0000002A.exe";
    relay_.folderRemoved = false;
    TRecordingLog log;
    app::FinishCopy(relay_, fs_, "C:\\Program Files\\Quillon", 1603, true, log);
    EXPECT_EQ(relay_.calls.front(), "hand over 1603");
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "Not removed: C:\\Program Files\\Quillon\\Uninstall.exe (File in use by another process)",
                             "Removed when Windows next starts: C:\\Temp\\Uninstall-0000002A.exe"}));
}

TEST(UninstallFolder, IsTheProgramsFolder) {
    EXPECT_EQ(app::FolderOfProgram("C:\\Program Files\\Quillon\\Uninstall.exe"), "C:\\Program Files\\Quillon");
    EXPECT_EQ(app::FolderOfProgram("C:\\Uninstall.exe"), "C:\\");
    EXPECT_EQ(app::FolderOfProgram("Uninstall.exe"), "");
}

}  // namespace
