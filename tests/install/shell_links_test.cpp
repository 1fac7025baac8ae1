// The shortcut routines over a recording shell link object and registry: the calls,
// their order and arguments, the release of every reference on every way out, the
// error texts, and the Start Menu shortcut's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell_links.h"
#include "runtime/memory/memory_registry.h"
#include "runtime/registry.h"

namespace {

using app::EShellOleError;
using app::TShellLinks;

// Runs the shortcut code in memory, with no COM object and no real registry behind it.
// FakePlatform hands out FakeLink objects, and these, like the in-memory registry, write what is
// done to them into the one log of a World, so a test can compare a whole sequence of link and
// registry steps at once. A test first sets the World's answers (results by method name, the
// creation result, the last error, registry values), then calls the routine, then checks the log,
// the error text and the live counts. The World has to outlive the platform and the links, which
// hold references to it.
constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Every call on the fake objects and the registry, in order, and what they answer.
struct World {
    // Declared before registry, whose initializer below takes it: members are built in declaration
    // order, so moving it down would hand over a string list that does not exist yet.
    std::vector<std::string> log;
    // The key is the bare method name, so an entry applies to every call of that method whatever
    // its arguments. CreateShellLink does not look here; it answers with createResult.
    std::map<std::string, std::int32_t> results;  // method name -> result (default 0)
    std::int32_t createResult = 0;
    std::uint32_t lastError = 0;
    std::string target;  // what GetPath gives
    // The user's registry, with the Shell Folders key.
    runtime::TMemoryRegistry registry{log};
    int linksAlive = 0;

    // Gives every test a working Programs folder to start from. Seeding values adds nothing to the
    // log, which is why the expected logs can begin with the first call of the routine under test.
    World() { SetFolder("Programs", "C:\\Users\\me\\Start Menu\\Programs"); }
    void SetFolder(const char* name, const char* folder) { registry.SetString(kShellFolders, name, folder); }

    std::int32_t Call(const std::string& method, const std::string& arguments) {
        // Logged before the result is looked up, so a call set to fail still shows in the log. The
        // tests that compare the tail of a log rely on this to find the failing call there.
        log.push_back(method + "(" + arguments + ")");
        const auto it = results.find(method);
        return it == results.end() ? 0 : it->second;
    }
};

class FakeLink : public app::IShellLinkObject {
public:
    FakeLink(World& world, int number) : world_(world), id_("link" + std::to_string(number)) { ++world_.linksAlive; }
    // Stands for the release of the references. The persist line appears only if that interface
    // was obtained, and comes before the link's own line, so a failed QueryPersistFile leaves just
    // "link1 release link".
    ~FakeLink() override {
        if (persist_) world_.log.push_back(id_ + " release persist");
        world_.log.push_back(id_ + " release link");
        --world_.linksAlive;
    }
    std::int32_t QueryPersistFile() override {
        const std::int32_t r = world_.Call("QueryPersistFile", "");
        // Only 0 counts as having obtained the interface. With a result of 1 nothing was taken, so
        // the destructor must not report a release for it.
        persist_ = r == 0;
        return r;
    }
    std::int32_t SetPath(const std::string& s) override { return world_.Call("SetPath", s); }
    std::int32_t SetArguments(const std::string& s) override { return world_.Call("SetArguments", s); }
    std::int32_t SetDescription(const std::string& s) override { return world_.Call("SetDescription", s); }
    std::int32_t SetWorkingDirectory(const std::string& s) override { return world_.Call("SetWorkingDirectory", s); }
    std::int32_t SetIconLocation(const std::string& s, std::int32_t i) override {
        return world_.Call("SetIconLocation", s + "," + std::to_string(i));
    }
    std::int32_t SetShowCmd(std::int32_t v) override { return world_.Call("SetShowCmd", std::to_string(v)); }
    std::int32_t SetHotkey(std::uint16_t v) override { return world_.Call("SetHotkey", std::to_string(v)); }
    std::int32_t Resolve(std::uint32_t flags) override { return world_.Call("Resolve", std::to_string(flags)); }
    std::int32_t GetPath(std::string& path) override {
        // The path is filled in even when the call is set to fail. A caller that used the output
        // without checking the result would be caught by the "no path" row of
        // ShortcutTargetReadsTheStoredPath, which expects an empty string.
        path = world_.target;
        return world_.Call("GetPath", "");
    }
    std::int32_t Load(const std::string& s, std::uint32_t mode) override {
        return world_.Call("Load", s + "," + std::to_string(mode));
    }
    std::int32_t Save(const std::string& s, bool remember) override {
        return world_.Call("Save", s + "," + (remember ? "1" : "0"));
    }

private:
    World& world_;
    std::string id_;
    bool persist_ = false;
};

class FakePlatform final : public app::IShellLinkPlatform {
public:
    explicit FakePlatform(World& world) : world_(world) {}
    // The attempt is logged even when creation fails; link is then left as it was and no number is
    // used up. Successful links are numbered from 1 per platform, which is how the log tells link1
    // from link2 when a routine makes two.
    std::int32_t CreateShellLink(std::unique_ptr<app::IShellLinkObject>& link) override {
        world_.log.push_back("create");
        if (world_.createResult != 0) return world_.createResult;
        link = std::make_unique<FakeLink>(world_, ++created_);
        return 0;
    }
    std::uint32_t LastError() override { return world_.lastError; }

private:
    World& world_;
    int created_ = 0;
};

class ShellLinks : public ::testing::Test {
protected:
    // The order of these three members matters: platform_ is built from world_, and links_ from
    // both. Destruction runs the other way round, so world_ goes last.
    World world_;
    FakePlatform platform_{world_};
    TShellLinks links_{platform_, world_.registry.Factory()};

    void ExpectAllReleased() {
        // A count of objects still alive, as opposed to the log, which shows when each link was
        // let go. Together they catch a leak on a path where no exact log is compared.
        EXPECT_EQ(world_.linksAlive, 0);
        EXPECT_EQ(world_.registry.Alive(), 0);
    }
    // E appears in no parameter, so it must be named at the call. An exception of another type is
    // not caught here and fails the test through the framework; if nothing is thrown, the returned
    // marker text fails the comparison.
    template <class E>
    std::string MessageOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const E& e) {
            return e.Message();
        }
        return "<no exception>";
    }
};

TEST(EShellOleError, ResultAndLastErrorInUpperCaseHex) {
    EXPECT_EQ(EShellOleError(1, 0).Message(), "OLE function call failed. HResult is $1. GetLastError is $0");
    // The result is signed but is printed as its 32 bit pattern, so this negative number reads
    // $80004005 and not a minus sign with digits. No zeros are padded in: 0xABCDEF below gives
    // $ABCDEF.
    EXPECT_EQ(EShellOleError(static_cast<std::int32_t>(0x80004005u), 0x57).Message(),
              "OLE function call failed. HResult is $80004005. GetLastError is $57");
    EXPECT_EQ(EShellOleError(0x7FFFFFFF, 0xFFFFFFFFu).Message(),
              "OLE function call failed. HResult is $7FFFFFFF. GetLastError is $FFFFFFFF");
    EXPECT_EQ(EShellOleError(0xABCDEF, 0x10).Message(),
              "OLE function call failed. HResult is $ABCDEF. GetLastError is $10");
}

TEST_F(ShellLinks, CheckOleAcceptsOnlyZeroAndReadsTheLastErrorThen) {
    EXPECT_NO_THROW(links_.CheckOle(0));
    world_.lastError = 0x2A;
    EXPECT_EQ(MessageOf<EShellOleError>([&] { links_.CheckOle(1); }),
              "OLE function call failed. HResult is $1. GetLastError is $2A");
    // A negative result, 0x80070002 as a bit pattern. With the 1 above, this shows that both signs
    // are failures, unlike the usual COM test, which takes positive results as success.
    EXPECT_THROW(links_.CheckOle(-2147024894), EShellOleError);
}

TEST_F(ShellLinks, GetShellFolderReturnsTheValueAsStored) {
    world_.SetFolder("Programs", "%USERPROFILE%\\Programs\\");
    EXPECT_EQ(links_.GetShellFolder("Programs"), "%USERPROFILE%\\Programs\\");
    EXPECT_EQ(world_.log, (std::vector<std::string>{
                              "open key \\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                              "read Programs", "close key"}));
    ExpectAllReleased();
}

// A missing value and an empty one give the same "not found" message, while a value of the wrong
// type and a missing key each have their own. The key is removed last because the three checks
// before it need it to be there.
TEST_F(ShellLinks, GetShellFolderErrors) {
    world_.SetFolder("Empty", "");
    world_.registry.SetNumber(kShellFolders, "Number");
    EXPECT_EQ(MessageOf<runtime::ERegistryException>([&] { links_.GetShellFolder("Startup"); }),
              "\"Startup\" item not found in registry");
    EXPECT_EQ(MessageOf<runtime::ERegistryException>([&] { links_.GetShellFolder("Empty"); }),
              "\"Empty\" item not found in registry");
    EXPECT_EQ(MessageOf<runtime::ERegistryException>([&] { links_.GetShellFolder("Number"); }),
              "Invalid data type for 'Number'");
    world_.registry.RemoveKey(kShellFolders);
    EXPECT_EQ(MessageOf<runtime::ERegistryException>([&] { links_.GetShellFolder("Programs"); }),
              "Folder key \"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\" not found");
    ExpectAllReleased();
}

TEST_F(ShellLinks, CreateShortcutSavesTheLinkInTheShellFolder) {
    // The dot in the name is deliberate: ".lnk" is appended to the whole name, giving "My Tool
    // 2.5.lnk". Treating ".5" as an extension to be replaced would give "My Tool 2.lnk".
    const std::string path = links_.CreateShortcut("C:\\Apps\\Tool.exe", "A tool", "Programs", "My Tool 2.5");
    EXPECT_EQ(path, "C:\\Users\\me\\Start Menu\\Programs\\My Tool 2.5.lnk");
    EXPECT_EQ(world_.log, (std::vector<std::string>{
                              "create",
                              "QueryPersistFile()",
                              "SetPath(C:\\Apps\\Tool.exe)",
                              "SetDescription(A tool)",
                              "open key \\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                              "read Programs",
                              "close key",
                              "Save(C:\\Users\\me\\Start Menu\\Programs\\My Tool 2.5.lnk,1)",
                              "link1 release persist",
                              "link1 release link",
                          }));
    ExpectAllReleased();
}

TEST_F(ShellLinks, CreateShortcutDetails) {
    // No description: none is set. A folder value ending in a backslash gets one more.
    // The result of Save is not looked at.
    world_.SetFolder("Programs", "C:\\Programs\\");
    world_.results["Save"] = static_cast<std::int32_t>(0x80070005u);
    EXPECT_EQ(links_.CreateShortcut("Quillon", "", "Programs", "Quillon"), "C:\\Programs\\\\Quillon.lnk");
    // rfind with position 0 can match only at the very start of the line, so this tests for a
    // prefix: npos means the line does not begin with SetDescription. The same idiom is used in
    // the tests below.
    for (const auto& line : world_.log) EXPECT_EQ(line.rfind("SetDescription", 0), std::string::npos) << line;
}

TEST_F(ShellLinks, CreateShortcutFailuresReleaseWhatWasTaken) {
    struct Case {
        const char* failing;  // the call that fails, or "registry" for a missing folder value
        std::vector<std::string> tail;  // the log from the failing call on
    };
    // In the registry case the log goes from the read straight to the link's release, with no
    // "close key" between them; that the registry object is gone as well is shown by Alive()
    // further down.
    const Case cases[] = {
        {"QueryPersistFile", {"QueryPersistFile()", "link1 release link"}},
        {"SetPath", {"SetPath(T.exe)", "link1 release persist", "link1 release link"}},
        {"SetDescription", {"SetDescription(D)", "link1 release persist", "link1 release link"}},
        {"registry", {"read Programs", "link1 release persist", "link1 release link"}},
    };
    for (const Case& c : cases) {
        // A fresh World for each case hides nothing left over from the one before: the log is
        // empty, no other result is set, and the link is link1 again.
        World world;
        FakePlatform platform(world);
        const TShellLinks links(platform, world.registry.Factory());
        if (std::string(c.failing) == "registry") world.registry.RemoveValue(kShellFolders, "Programs");
        else world.results[c.failing] = 1;
        // The base class is named because the cases throw different types: EShellOleError for a
        // failed link call, a registry exception for the missing folder value.
        EXPECT_THROW(links.CreateShortcut("T.exe", "D", "Programs", "T"), runtime::Exception) << c.failing;
        // Guards the iterator arithmetic in the next check, since stepping back further than the
        // log is long would be undefined. Being an ASSERT, it ends the whole test and not just
        // this case.
        ASSERT_GE(world.log.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(world.log.end() - static_cast<std::ptrdiff_t>(c.tail.size()), world.log.end()),
                  c.tail)
            << c.failing;
        for (const auto& line : world.log) EXPECT_EQ(line.rfind("Save", 0), std::string::npos) << c.failing;
        EXPECT_EQ(world.linksAlive, 0) << c.failing;
        EXPECT_EQ(world.registry.Alive(), 0) << c.failing;
    }
}

TEST_F(ShellLinks, NoLinkObjectNoShortcut) {
    world_.createResult = static_cast<std::int32_t>(0x80040154u);  // class not registered
    world_.lastError = 0x7E;
    EXPECT_EQ(MessageOf<EShellOleError>([&] { links_.CreateShortcut("T.exe", "", "Programs", "T"); }),
              "OLE function call failed. HResult is $80040154. GetLastError is $7E");
    // With no object created there is nothing to release, so the log stops at the attempt. The
    // folder is not looked up either.
    EXPECT_EQ(world_.log, std::vector<std::string>{"create"});
}

TEST_F(ShellLinks, UpdateShortcutWritesEveryFieldInOrder) {
    app::TShellLinkInfo info;  // empty strings and zeros are written too
    info.Path = "C:\\Q\\QUILLON.EXE";
    info.IconIndex = 2;
    // Only Path and IconIndex were set, yet each field is written, so what the loaded file held in
    // the others is overwritten. Callers must therefore fill in the complete record. An empty icon
    // file shows in the log as "(,2)".
    links_.UpdateShortcut("C:\\P\\Quillon.lnk", info);
    EXPECT_EQ(world_.log, (std::vector<std::string>{
                              "create",
                              "QueryPersistFile()",
                              "Load(C:\\P\\Quillon.lnk,32)",
                              "Resolve(7)",
                              "SetPath(C:\\Q\\QUILLON.EXE)",
                              "SetArguments()",
                              "SetDescription()",
                              "SetWorkingDirectory()",
                              "SetIconLocation(,2)",
                              "SetShowCmd(0)",
                              "SetHotkey(0)",
                              "Save(C:\\P\\Quillon.lnk,1)",
                              "link1 release persist",
                              "link1 release link",
                          }));
}

TEST_F(ShellLinks, UpdateShortcutStopsAtTheFirstCallThatIsNotZero) {
    for (const char* failing : {"Load", "Resolve", "SetWorkingDirectory", "SetHotkey"}) {
        World world;
        FakePlatform platform(world);
        const TShellLinks links(platform, world.registry.Factory());
        world.results[failing] = 1;  // a success code other than 0 counts as a failure
        EXPECT_THROW(links.UpdateShortcut("C:\\P\\Q.lnk", app::StartMenuShortcutInfo("C:\\Q\\", "QUILLON.EXE")), EShellOleError)
            << failing;
        // The last three lines must be the failing call and the two releases, which proves that no
        // later setter and no Save ran, so the file is not rewritten half changed.
        // QueryPersistFile is not among the cases because its failure leaves only one release
        // line.
        const std::vector<std::string> tail(world.log.end() - 3, world.log.end());
        EXPECT_EQ(tail[0].rfind(failing, 0), 0u) << failing;
        EXPECT_EQ(tail[1], "link1 release persist") << failing;
        EXPECT_EQ(tail[2], "link1 release link") << failing;
        EXPECT_EQ(world.linksAlive, 0) << failing;
    }
}

TEST(StartMenuShortcutInfo, TheInstalledProgramStartingInItsOwnFolder) {
    const app::TShellLinkInfo info = app::StartMenuShortcutInfo("C:\\Program Files\\Quillon\\", "QUILLON.EXE");
    EXPECT_EQ(info.Path, "C:\\Program Files\\Quillon\\QUILLON.EXE");
    EXPECT_EQ(info.Arguments, "");
    EXPECT_EQ(info.Description, "C:\\Program Files\\Quillon\\QUILLON.EXE");
    EXPECT_EQ(info.WorkingDirectory, "C:\\Program Files\\Quillon\\");
    EXPECT_EQ(info.IconLocation, "C:\\Program Files\\Quillon\\QUILLON.EXE");
    EXPECT_EQ(info.IconIndex, 0);
    EXPECT_EQ(info.ShowCmd, 1);  // SW_SHOWNORMAL
    EXPECT_EQ(info.Hotkey, 0);
    // A program in a sub-folder starts in that sub-folder.
    const app::TShellLinkInfo sub = app::StartMenuShortcutInfo("C:\\Acme\\", "Bin\\x64\\Photo.exe");
    EXPECT_EQ(sub.Path, "C:\\Acme\\Bin\\x64\\Photo.exe");
    EXPECT_EQ(sub.WorkingDirectory, "C:\\Acme\\Bin\\x64\\");
    EXPECT_EQ(sub.IconLocation, sub.Path);
}

TEST_F(ShellLinks, AddStartMenuShortcutCreatesQuillonLnkThenWritesTheRecord) {
    const app::TProductInfo sample;
    const std::string lnk = "C:\\Users\\me\\Start Menu\\Programs\\Quillon.lnk";
    // The shortcut file's path, for the install record.
    EXPECT_EQ(app::AddStartMenuShortcut(links_, "C:\\Program Files\\Quillon\\", sample), lnk);
    // Two passes with separate link objects: link1 saves the file and is released before link2 is
    // created and loads that same file. The first pass sets no description; the second one writes
    // the full record.
    EXPECT_EQ(world_.log, (std::vector<std::string>{
                              "create",
                              "QueryPersistFile()",
                              // The installed program, so that the target exists when the
                              // first shortcut is made.
                              "SetPath(C:\\Program Files\\Quillon\\QUILLON.EXE)",
                              "open key \\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                              "read Programs",
                              "close key",
                              "Save(" + lnk + ",1)",
                              "link1 release persist",
                              "link1 release link",
                              "create",
                              "QueryPersistFile()",
                              "Load(" + lnk + ",32)",
                              "Resolve(7)",
                              "SetPath(C:\\Program Files\\Quillon\\QUILLON.EXE)",
                              "SetArguments()",
                              "SetDescription(C:\\Program Files\\Quillon\\QUILLON.EXE)",
                              "SetWorkingDirectory(C:\\Program Files\\Quillon\\)",
                              "SetIconLocation(C:\\Program Files\\Quillon\\QUILLON.EXE,0)",
                              "SetShowCmd(1)",
                              "SetHotkey(0)",
                              "Save(" + lnk + ",1)",
                              "link2 release persist",
                              "link2 release link",
                          }));
    ExpectAllReleased();
}

TEST_F(ShellLinks, AddStartMenuShortcutNamedAfterTheProduct) {
    app::TProductInfo product;
    product.ShortcutName = "Acme Photo 4.1";
    product.ProgramFile = "Bin\\Photo.exe";
    app::AddStartMenuShortcut(links_, "C:\\Acme\\", product);
    const std::string lnk = "C:\\Users\\me\\Start Menu\\Programs\\Acme Photo 4.1.lnk";
    std::vector<std::string> wanted = {"SetPath(C:\\Acme\\Bin\\Photo.exe)", "Save(" + lnk + ",1)",
                                       "Load(" + lnk + ",32)", "SetWorkingDirectory(C:\\Acme\\Bin\\)"};
    // Checks only that each call was made, with these exact arguments, and not their order, which
    // the test above pins down.
    for (const std::string& call : wanted)
        EXPECT_NE(std::find(world_.log.begin(), world_.log.end(), call), world_.log.end()) << call;
    ExpectAllReleased();
}

TEST_F(ShellLinks, AddStartMenuShortcutWithoutProgramsFolderWritesNothing) {
    world_.registry.RemoveValue(kShellFolders, "Programs");
    const app::TProductInfo sample;
    EXPECT_EQ(MessageOf<runtime::ERegistryException>(
                  [&] { app::AddStartMenuShortcut(links_, "C:\\Program Files\\Quillon\\", sample); }),
              "\"Programs\" item not found in registry");
    // The log is not empty here, because the link is created and given its path before the folder
    // is read. What matters is that the lookup fails before Save, so no file is made and the
    // second pass does not start.
    for (const auto& line : world_.log) EXPECT_EQ(line.rfind("Save", 0), std::string::npos) << line;
    ExpectAllReleased();
}

// Where a shortcut points, for the uninstall: the target as the link stores it, or
// nothing when any call fails; every reference released either way.
TEST_F(ShellLinks, ShortcutTargetReadsTheStoredPath) {
    struct Row {
        const char* what;
        const char* failing;  // the call that answers with an error, or ""
        const char* target;
    };
    const Row rows[] = {
        {"read", "", "C:\\Program Files\\Quillon\\QUILLON.EXE"},
        {"no persistence interface", "QueryPersistFile", ""},
        {"the file cannot be loaded", "Load", ""},
        {"no path", "GetPath", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        World world;
        FakePlatform platform(world);
        const TShellLinks links(platform, world.registry.Factory());
        // Set in the failing rows too, so an empty answer there comes from the failed call and not
        // from a link that had no target.
        world.target = "C:\\Program Files\\Quillon\\QUILLON.EXE";
        if (*row.failing != '\0') world.results[row.failing] = static_cast<std::int32_t>(0x80004005u);
        EXPECT_EQ(links.ShortcutTarget("C:\\Start\\Quillon.lnk"), row.target);
        EXPECT_EQ(world.linksAlive, 0);
    }
    World world;
    FakePlatform platform(world);
    // Creation has its own result field, so this failure cannot be a row of the table. It is read
    // through TShellLinkTargets, which must likewise answer with an empty string and let no
    // exception out.
    world.createResult = static_cast<std::int32_t>(0x80040154u);
    const TShellLinks links(platform, world.registry.Factory());
    app::TShellLinkTargets targets(links);
    EXPECT_EQ(targets.TargetOf("C:\\Start\\Quillon.lnk"), "");
}

}  // namespace
