// The installation sequence of the destination panel's Continue: the order of its
// questions and steps, the folder question, the question of a setup older than the
// installed product, the Apps & features entry, the editor's command line, and where it
// ends on a failure or when the program has been asked to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/install_logic.h"
#include "runtime/memory/memory_file_system.h"
#include "tests/install/recording_log.h"
#include "runtime/registry.h"

namespace {

// The windows and the system as the sequence sees them, scripted: every step is
// recorded, questions are answered from a list (No when not listed).
class ScriptedSteps final : public app::ISetupSteps {
public:
    std::vector<std::string> log;
    std::vector<std::pair<std::string, bool>> answers;  // question text, answer; in order
    std::function<bool()> extract = [] { return true; };
    std::function<void()> shortcut = [] {};
    std::function<void()> registration = [] {};
    app::TInstalledEntry installed;
    std::function<void()> save = [] {};
    bool quit = false;
    std::vector<std::string> entryNames = {"QUILLON.EXE", "Help\\guide.txt"};

    bool Ask(const char* text, app::TQuestionType type) override {
        log.push_back(std::string(type == app::TQuestionType::Information ? "information: " : "confirm: ") + text);
        for (auto it = answers.begin(); it != answers.end(); ++it)
            if (it->first == text) {
                const bool answer = it->second;
                answers.erase(it);
                return answer;
            }
        return false;
    }
    void ShowMessage(const char* text) override { log.push_back(std::string("message: ") + text); }
    void ShowRefusal(const char* text) override { log.push_back(std::string("refused: ") + text); }
    std::vector<std::string> EntryNames() override { return entryNames; }
    void HideDestinationPanel() override { log.push_back("hide destination panel"); }
    void CreateProgressDialog() override { log.push_back("create progress dialog"); }
    bool ExtractFiles() override {
        log.push_back("extract");
        return extract();
    }
    void DestroyProgressDialog() override { log.push_back("destroy progress dialog"); }
    std::string AddStartMenuShortcut() override {
        log.push_back("shortcut");
        shortcut();
        return "C:\\Menu\\Programs\\Quillon.lnk";
    }
    void StartProgram(const std::string& commandLine) override { log.push_back("start: " + commandLine); }
    std::string WindowsFolder() override { return "C:\\windows"; }
    app::TInstalledEntry InstalledEntry() override { return installed; }
    void RegisterInstallation() override {
        log.push_back("register");
        registration();
    }
    void Terminate() override { log.push_back("terminate"); }
    bool QuitRequested() override { return quit; }
    void SaveInstallRecord(bool destinationMade) override {
        log.push_back(destinationMade ? "save record, destination made" : "save record");
        save();
    }
};

// Used both to script an answer and to build the expected log, so the two cannot differ in
// wording.
const std::string kBackup = "Do you want to backup replaced files ?";
const std::string kShortcut = "Add a shortcut to the Start Menu?";
const std::string kReadme = "Do you want to view the README file now?";

class Sequence : public ::testing::Test {
protected:
    app::TOutcome Run(const std::string& typed) {
        return app::InstallSequence(typed, fs_, steps_, product_, destDir_, backupWanted_, log_);
    }

    runtime::TMemoryFileSystem fs_;
    app::TProductInfo product_;
    ScriptedSteps steps_;
    std::string destDir_;
    bool backupWanted_ = false;
    install_test::TRecordingLog log_;
};

TEST_F(Sequence, ExistingDestinationWithYesToEverything) {
    fs_.AddFolder("C:\\Program Files\\Quillon");
    steps_.answers = {{kBackup, true}, {kShortcut, true}, {kReadme, true}};
    Run("C:\\Program Files\\Quillon");
    EXPECT_EQ(steps_.log, (std::vector<std::string>{
                              "hide destination panel",
                              "confirm: " + kBackup,
                              "create progress dialog",
                              "extract",
                              "destroy progress dialog",
                              "register",
                              "confirm: " + kShortcut,
                              "shortcut",
                              "information: " + kReadme,
                              // The editor by its full path; the README's path unquoted.
                              "start: \"C:\\windows\\notepad.exe\" C:\\Program Files\\Quillon\\readme.txt",
                              "save record",
                              "message: Quillon Setup Complete.",
                              "terminate",
                          }));
    EXPECT_EQ(destDir_, "C:\\Program Files\\Quillon");
    EXPECT_TRUE(backupWanted_);
}

TEST_F(Sequence, NoToEveryQuestionStillCompletes) {
    fs_.AddFolder("C:\\Q");
    Run("C:\\Q");
    EXPECT_EQ(steps_.log, (std::vector<std::string>{
                              "hide destination panel",
                              "confirm: " + kBackup,
                              "create progress dialog",
                              "extract",
                              "destroy progress dialog",
                              "register",
                              "confirm: " + kShortcut,
                              "information: " + kReadme,
                              "save record",
                              "message: Quillon Setup Complete.",
                              "terminate",
                          }));
    EXPECT_FALSE(backupWanted_);
}

TEST_F(Sequence, MissingDestinationDeclinedLeavesEverythingAsItWas) {
    Run("C:\\Quillon");
    // The question is the only entry: the destination panel is not hidden and "terminate" is not
    // reached, so the user can type another folder.
    EXPECT_EQ(steps_.log, std::vector<std::string>{"confirm: The directory C:\\Quillon does not exist. Create it?"});
    EXPECT_FALSE(fs_.DirectoryExists("C:\\Quillon"));
    // A second Continue asks again.
    steps_.log.clear();
    Run("C:\\Quillon");
    EXPECT_EQ(steps_.log, std::vector<std::string>{"confirm: The directory C:\\Quillon does not exist. Create it?"});
}

TEST_F(Sequence, MissingDestinationAcceptedIsMadeOneLevelOnly) {
    struct Case {
        const char* typed;
        bool made;
    };
    for (const Case c : {Case{"C:\\Quillon", true}, Case{"C:\\New Parent\\Child\\Quillon", false}}) {
        runtime::TMemoryFileSystem fs;
        ScriptedSteps steps;
        steps.answers = {{std::string("The directory ") + c.typed + " does not exist. Create it?", true}};
        app::InstallSequence(c.typed, fs, steps, product_, destDir_, backupWanted_, log_);
        EXPECT_EQ(fs.DirectoryExists(c.typed), c.made) << c.typed;
        EXPECT_FALSE(fs.DirectoryExists("C:\\New Parent")) << c.typed;
        // The installation goes on either way: the files' folders are made as they are written
        // (and recorded by the extraction); the folder the sequence made, by the record's save.
        ASSERT_GE(steps.log.size(), 3u);
        EXPECT_EQ(steps.log[1], "hide destination panel") << c.typed;
        EXPECT_EQ(steps.log.back(), "terminate") << c.typed;
        EXPECT_NE(std::find(steps.log.begin(), steps.log.end(),
                            c.made ? "save record, destination made" : "save record"),
                  steps.log.end())
            << c.typed;
    }
}

// The closing backslash stays in the destination, yet the README's path gets no second one. It
// also must not make the folder seem missing: that question would get No here, and no editor would
// be started.
TEST_F(Sequence, TypedDestinationIsTakenAsItStands) {
    fs_.AddFolder("C:\\Q");
    steps_.answers = {{kReadme, true}};
    Run("C:\\Q\\");
    EXPECT_EQ(destDir_, "C:\\Q\\");
    EXPECT_NE(std::find(steps_.log.begin(), steps_.log.end(), "start: \"C:\\windows\\notepad.exe\" C:\\Q\\readme.txt"),
              steps_.log.end());
}

// The record of what was written is saved however the sequence ends; a record that
// cannot be saved then does not hide the error that ended it.
TEST_F(Sequence, FailedExtractionEndsTheSequenceWithTheDialogLeftShownAndTheRecordSaved) {
    for (const bool saveFails : {false, true}) {
        SCOPED_TRACE(saveFails ? "the record cannot be saved" : "the record saved");
        runtime::TMemoryFileSystem fs;
        fs.AddFolder("C:\\Q");
        ScriptedSteps steps;
        steps.extract = []() -> bool { throw std::runtime_error("Bad checksum during expansion -- data may be invalid"); };
        if (saveFails) steps.save = [] { throw std::logic_error("record not saved"); };
        EXPECT_THROW(app::InstallSequence("C:\\Q", fs, steps, product_, destDir_, backupWanted_, log_), std::runtime_error);
        EXPECT_EQ(steps.log, (std::vector<std::string>{"hide destination panel", "confirm: " + kBackup,
                                                       "create progress dialog", "extract", "save record"}));
    }
}

TEST_F(Sequence, FailedShortcutEndsTheSequence) {
    fs_.AddFolder("C:\\Q");
    steps_.answers = {{kShortcut, true}, {kReadme, true}};
    steps_.shortcut = [] { throw std::runtime_error("\"Programs\" item not found in registry"); };
    EXPECT_THROW(Run("C:\\Q"), std::runtime_error);
    EXPECT_EQ(std::vector<std::string>(steps_.log.end() - 2, steps_.log.end()),
              (std::vector<std::string>{"shortcut", "save record"}));
}

// A record that cannot be saved at the end of a good installation is the sequence's error:
// no completion message.
TEST_F(Sequence, ARecordThatCannotBeSavedEndsTheSequence) {
    fs_.AddFolder("C:\\Q");
    steps_.save = [] { throw std::runtime_error("The installation record C:\\Q\\Uninstall.dat could not be saved"); };
    EXPECT_THROW(Run("C:\\Q"), std::runtime_error);
    EXPECT_EQ(steps_.log.back(), "save record");
}

// The registry's refusal (no administrator's rights): the files are in place and recorded,
// nothing more is asked, and the error reaches the application's message.
TEST_F(Sequence, RefusedEntryEndsTheSequenceAfterTheFiles) {
    fs_.AddFolder("C:\\Q");
    steps_.answers = {{kShortcut, true}, {kReadme, true}};
    steps_.registration = [] { throw runtime::ERegistryException::CannotCreateKey("HKEY_LOCAL_MACHINE\\Software", 5); };
    EXPECT_THROW(Run("C:\\Q"), runtime::ERegistryException);
    EXPECT_EQ(steps_.log, (std::vector<std::string>{"hide destination panel", "confirm: " + kBackup,
                                                    "create progress dialog", "extract", "destroy progress dialog",
                                                    "register", "save record"}));
}

// A setup older than the installed product asks before anything is made; No leaves the
// destination panel as it was, Yes goes on as any installation. Only an older one asks.
TEST_F(Sequence, OlderThanTheInstalledVersionAsksFirst) {
    const std::string question =
        "confirm: A newer version of this product (2.10) is already installed. Do you want to install version 2.03 "
        "over it?";
    struct Case {
        bool found;
        const char* installed;
        bool yes;
        std::vector<std::string> log;  // the folder question answered No ends it
        app::TOutcome outcome;
        const char* what;
    };
    const app::TOutcome cancelled = app::TOutcome::Cancelled;
    const Case cases[] = {
        {true, "2.10", false, {question}, app::TOutcome::NewerInstalled, "newer installed, No: nothing done"},
        {true, "2.10", true, {question, "confirm: The directory C:\\Quillon does not exist. Create it?"}, cancelled,
         "newer installed, Yes: the installation goes on"},
        {true, "2.03", false, {"confirm: The directory C:\\Quillon does not exist. Create it?"}, cancelled,
         "the same version"},
        {true, "1.9 beta", false, {"confirm: The directory C:\\Quillon does not exist. Create it?"}, cancelled,
         "an older one"},
        {false, "", false, {"confirm: The directory C:\\Quillon does not exist. Create it?"}, cancelled,
         "none installed"},
    };
    for (const Case& c : cases) {
        runtime::TMemoryFileSystem fs;
        ScriptedSteps steps;
        steps.installed = {c.found, "C:\\Quillon", c.installed};
        steps.answers = {{question.substr(9), c.yes}};
        EXPECT_EQ(app::InstallSequence("C:\\Quillon", fs, steps, product_, destDir_, backupWanted_, log_), c.outcome)
            << c.what;
        EXPECT_EQ(steps.log, c.log) << c.what;
        EXPECT_FALSE(fs.DirectoryExists("C:\\Quillon")) << c.what;
    }
}

TEST_F(Sequence, AskedToEndDuringTheExtractionAsksNothingMore) {
    fs_.AddFolder("C:\\Q");
    steps_.answers = {{kShortcut, true}, {kReadme, true}};
    steps_.extract = [this] {
        steps_.quit = true;
        return false;
    };
    Run("C:\\Q");
    EXPECT_EQ(steps_.log, (std::vector<std::string>{"hide destination panel", "confirm: " + kBackup,
                                                    "create progress dialog", "extract", "destroy progress dialog",
                                                    "save record"}));
}

// What the sequence tells: its outcome (or the exception that ended it) and its log,
// each step and each question with its answer, an error with its message.
TEST(SequenceLog, TheOutcomeAndEveryStepInTheLog) {
    const std::string kCreate = "The directory C:\\Q does not exist. Create it?";
    struct Case {
        const char* what;
        const char* typed;
        std::vector<std::pair<std::string, bool>> answers;
        std::function<void(ScriptedSteps&)> arrange;
        std::optional<app::TOutcome> outcome;  // none: an exception
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a missing folder made, Yes to everything",
         "C:\\Q",
         {{kCreate, true}, {kBackup, true}, {kShortcut, true}, {kReadme, true}},
         nullptr,
         app::TOutcome::Completed,
         {"Destination: C:\\Q", "Question: " + kCreate + " -- Yes", "Folder made: C:\\Q",
          "Question: " + kBackup + " -- Yes", "Installing the files into C:\\Q", "The files are installed",
          "The Apps & features entry is written",
          "Question: " + kShortcut + " -- Yes", "Shortcut made: C:\\Menu\\Programs\\Quillon.lnk",
          "Question: " + kReadme + " -- Yes", "README opened: \"C:\\windows\\notepad.exe\" C:\\Q\\readme.txt",
          "The installation is complete"}},
        {"No to everything",
         "C:\\Q",
         {{kCreate, true}},
         nullptr,
         app::TOutcome::Completed,
         {"Destination: C:\\Q", "Question: " + kCreate + " -- Yes", "Folder made: C:\\Q",
          "Question: " + kBackup + " -- No", "Installing the files into C:\\Q", "The files are installed",
          "The Apps & features entry is written",
          "Question: " + kShortcut + " -- No", "Question: " + kReadme + " -- No", "The installation is complete"}},
        {"the folder declined: cancelled, nothing done",
         "C:\\Q",
         {},
         nullptr,
         app::TOutcome::Cancelled,
         {"Destination: C:\\Q", "Question: " + kCreate + " -- No"}},
        {"a folder whose parents are missing is made with the first file",
         "C:\\New\\Q",
         {{"The directory C:\\New\\Q does not exist. Create it?", true}},
         nullptr,
         app::TOutcome::Completed,
         {"Destination: C:\\New\\Q", "Question: The directory C:\\New\\Q does not exist. Create it? -- Yes",
          "Folder not made now (made with the first file): C:\\New\\Q", "Question: " + kBackup + " -- No",
          "Installing the files into C:\\New\\Q", "The files are installed", "The Apps & features entry is written", "Question: " + kShortcut + " -- No",
          "Question: " + kReadme + " -- No", "The installation is complete"}},
        {"asked to end during the extraction: cancelled",
         "C:\\Q",
         {{kCreate, true}, {kShortcut, true}},
         [](ScriptedSteps& steps) {
             steps.extract = [&steps] {
                 steps.quit = true;
                 return false;
             };
         },
         app::TOutcome::Cancelled,
         {"Destination: C:\\Q", "Question: " + kCreate + " -- Yes", "Folder made: C:\\Q",
          "Question: " + kBackup + " -- No", "Installing the files into C:\\Q",
          "The program was asked to end: the installation stops here"}},
        {"a failed extraction: its message is the last line",
         "C:\\Q",
         {{kCreate, true}, {kShortcut, true}},
         [](ScriptedSteps& steps) {
             steps.extract = []() -> bool { throw std::runtime_error("File in use by another process"); };
         },
         std::nullopt,
         {"Destination: C:\\Q", "Question: " + kCreate + " -- Yes", "Folder made: C:\\Q",
          "Question: " + kBackup + " -- No", "Installing the files into C:\\Q",
          "Error: File in use by another process"}},
        {"a failed shortcut",
         "C:\\Q",
         {{kCreate, true}, {kShortcut, true}},
         [](ScriptedSteps& steps) {
             steps.shortcut = [] { throw std::runtime_error("\"Programs\" item not found in registry"); };
         },
         std::nullopt,
         {"Destination: C:\\Q", "Question: " + kCreate + " -- Yes", "Folder made: C:\\Q",
          "Question: " + kBackup + " -- No", "Installing the files into C:\\Q", "The files are installed",
          "The Apps & features entry is written",
          "Question: " + kShortcut + " -- Yes", "Error: \"Programs\" item not found in registry"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runtime::TMemoryFileSystem fs;
        ScriptedSteps steps;
        steps.answers = c.answers;
        if (c.arrange) c.arrange(steps);
        const app::TProductInfo product;
        install_test::TRecordingLog log;
        std::string destDir;
        bool backupWanted = false;
        std::optional<app::TOutcome> outcome;
        try {
            outcome = app::InstallSequence(c.typed, fs, steps, product, destDir, backupWanted, log);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(log.lines, c.log);
    }
}

TEST(EditorCommandLine, EditorFromTheWindowsFolderAndTheReadmeUnquoted) {
    struct Case {
        const char* windows;
        const char* dest;
        const char* expected;
    };
    // Both paths are joined with a backslash only where one is missing: "C:\" gives
    // "C:\notepad.exe" and "C:" gives "C:\readme.txt". Only the editor's path is put in quotes,
    // with or without blanks in it.
    const Case cases[] = {
        {"C:\\WINDOWS", "C:\\Program Files\\Quillon", "\"C:\\WINDOWS\\notepad.exe\" C:\\Program Files\\Quillon\\readme.txt"},
        {"C:\\My Windows", "D:\\Apps\\", "\"C:\\My Windows\\notepad.exe\" D:\\Apps\\readme.txt"},
        {"C:\\", "C:", "\"C:\\notepad.exe\" C:\\readme.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::EditorCommandLine(c.windows, c.dest, "readme.txt"), c.expected) << c.windows;
    // A vendor's README in a sub-folder, with blanks, unquoted as the destination is.
    EXPECT_EQ(app::EditorCommandLine("C:\\WINDOWS", "C:\\Acme", "Docs\\Read Me.txt"),
              "\"C:\\WINDOWS\\notepad.exe\" C:\\Acme\\Docs\\Read Me.txt");
}

// A vendor's product: its own completion message and README; a product without a
// program or a README is not asked about them.
TEST_F(Sequence, TheProductsQuestionsAndCompletionMessage) {
    struct Case {
        const char* program;
        const char* readme;
        std::vector<std::string> tail;  // the log after the progress dialog is destroyed
        const char* what;
    };
    const Case cases[] = {
        {"Bin\\Photo.exe", "Docs\\Read Me.txt",
         {"register", "confirm: " + kShortcut, "shortcut", "information: " + kReadme,
          "start: \"C:\\windows\\notepad.exe\" C:\\Acme\\Docs\\Read Me.txt", "save record", "message: Acme Setup Complete.",
          "terminate"},
         "both questions, the README from its sub-folder"},
        {"", "Read Me.txt",
         {"register", "information: " + kReadme, "start: \"C:\\windows\\notepad.exe\" C:\\Acme\\Read Me.txt",
          "save record", "message: Acme Setup Complete.", "terminate"},
         "no program: no shortcut question"},
        {"Photo.exe", "", {"register", "confirm: " + kShortcut, "shortcut", "save record", "message: Acme Setup Complete.", "terminate"},
         "no README: no README question"},
    };
    for (const Case& c : cases) {
        runtime::TMemoryFileSystem fs;
        fs.AddFolder("C:\\Acme");
        ScriptedSteps steps;
        steps.answers = {{kBackup, false}, {kShortcut, true}, {kReadme, true}};
        app::TProductInfo product;
        product.ProgramFile = c.program;
        product.Readme = c.readme;
        product.Complete = "Acme Setup Complete.";
        app::InstallSequence("C:\\Acme", fs, steps, product, destDir_, backupWanted_, log_);
        const auto destroyed = std::find(steps.log.begin(), steps.log.end(), "destroy progress dialog");
        ASSERT_NE(destroyed, steps.log.end()) << c.what;
        EXPECT_EQ(std::vector<std::string>(destroyed + 1, steps.log.end()), c.tail) << c.what;
    }
}

// The inserted text is not searched again: the "%s" inside "C:\100%s" stays as it is. Without a
// placeholder the value is left out and the text comes back unchanged.
TEST(FormatText, ReplacesTheOnePlaceholder) {
    EXPECT_EQ(app::FormatText("The directory %s does not exist. Create it?", "C:\\100%s"),
              "The directory C:\\100%s does not exist. Create it?");
    EXPECT_EQ(app::FormatText("no placeholder", "x"), "no placeholder");
}

}  // namespace

// A destination that cannot work is refused before anything is asked or made: the
// destination panel stays, and a corrected one goes on.
TEST(SequenceRefusal, NothingIsAskedOrMadeAndTheReasonIsShownAndLogged) {
    const std::string longFolder = "C:\\" + std::string(249, 'q');
    for (const std::string& typed : {longFolder, std::string("C:\\QuillonC:\\Program Files\\Quillon")}) {
        SCOPED_TRACE(typed);
        runtime::TMemoryFileSystem fs;
        ScriptedSteps steps;
        steps.answers = {{"The directory " + typed + " does not exist. Create it?", true}};
        app::TProductInfo product;
        std::string destDir;
        bool backupWanted = false;
        install_test::TRecordingLog log;
        EXPECT_EQ(app::InstallSequence(typed, fs, steps, product, destDir, backupWanted, log), app::TOutcome::Failed);
        const std::string refusal = app::DestinationRefusal(typed, steps.entryNames);
        ASSERT_FALSE(refusal.empty());
        EXPECT_EQ(steps.log, std::vector<std::string>{"refused: " + refusal});
        EXPECT_EQ(log.lines, (std::vector<std::string>{"Destination: " + typed, "Destination refused: " + refusal}));
        EXPECT_FALSE(fs.DirectoryExists(typed));
        EXPECT_FALSE(fs.DirectoryExists("C:\\QuillonC:"));
        // Corrected, the same panel's Continue goes on to the folder question.
        steps.log.clear();
        app::InstallSequence("C:\\Quillon", fs, steps, product, destDir, backupWanted, log);
        ASSERT_FALSE(steps.log.empty());
        EXPECT_EQ(steps.log[0], "confirm: The directory C:\\Quillon does not exist. Create it?");
    }
}
