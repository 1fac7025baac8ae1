// Shell links: looking a folder up among the user's shell folders, creating a shortcut
// file in it, and writing a full set of shortcut properties into an existing one, all
// through the shell link object. Portable: the shell link object and the registry are
// reached through the small interfaces below; shell_links_win32 gives the real ones
// (COM, IShellLinkA and IPersistFile), tests give recording fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/product_info.h"
#include "app/uninstall_logic.h"
#include "runtime/exception.h"
#include "runtime/registry.h"

namespace app {

// The properties written into a shortcut.
struct TShellLinkInfo {
    std::string Path;
    std::string Arguments;
    std::string Description;
    std::string WorkingDirectory;
    std::string IconLocation;
    std::int32_t IconIndex = 0;
    std::int32_t ShowCmd = 0;
    std::uint16_t Hotkey = 0;
};

namespace links {
inline constexpr const char* kShellFoldersKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr const char* kProgramsFolder = "Programs";
inline constexpr const char* kLinkExtension = ".lnk";
// Resolve without a window: SLR_NO_UI | SLR_ANY_MATCH | SLR_UPDATE.
inline constexpr std::uint32_t kResolveFlags = 7;
// Load: STGM_READ | STGM_SHARE_DENY_WRITE.
inline constexpr std::uint32_t kLoadMode = 0x20;
inline constexpr std::int32_t kShowNormal = 1;  // SW_SHOWNORMAL
}  // namespace links

// A call on the shell link object failed: its result and the thread's last error code.
class EShellOleError : public runtime::Exception {
public:
    EShellOleError(std::int32_t result, std::uint32_t lastError);

private:
    static std::string MessageFor(std::int32_t result, std::uint32_t lastError);
};

// One shell link object with its persistence interface (once asked for). Every call
// returns the platform's 32-bit result. Destroying the object releases the persistence
// interface first, then the link.
class IShellLinkObject {
public:
    IShellLinkObject() = default;
    IShellLinkObject(const IShellLinkObject&) = delete;
    IShellLinkObject& operator=(const IShellLinkObject&) = delete;
    virtual ~IShellLinkObject() = default;

    virtual std::int32_t QueryPersistFile() = 0;
    virtual std::int32_t SetPath(const std::string& path) = 0;
    virtual std::int32_t SetArguments(const std::string& arguments) = 0;
    virtual std::int32_t SetDescription(const std::string& description) = 0;
    virtual std::int32_t SetWorkingDirectory(const std::string& folder) = 0;
    virtual std::int32_t SetIconLocation(const std::string& file, std::int32_t index) = 0;
    virtual std::int32_t SetShowCmd(std::int32_t showCmd) = 0;
    virtual std::int32_t SetHotkey(std::uint16_t hotkey) = 0;
    virtual std::int32_t Resolve(std::uint32_t flags) = 0;
    // The path of the link's target, as stored (no search for a moved target).
    virtual std::int32_t GetPath(std::string& path) = 0;
    // The file name is converted to UTF-16 into a buffer of 260 characters; a name that
    // does not fit converts to an empty name.
    virtual std::int32_t Load(const std::string& fileName, std::uint32_t mode) = 0;
    virtual std::int32_t Save(const std::string& fileName, bool remember) = 0;
};

class IShellLinkPlatform {
public:
    IShellLinkPlatform() = default;
    IShellLinkPlatform(const IShellLinkPlatform&) = delete;
    IShellLinkPlatform& operator=(const IShellLinkPlatform&) = delete;

    // Creates a shell link object (in-process server, its ANSI link interface).
    virtual std::int32_t CreateShellLink(std::unique_ptr<IShellLinkObject>& link) = 0;
    // The calling thread's last platform error code.
    virtual std::uint32_t LastError() = 0;

protected:
    // Never destroyed through the interface: its owner holds the implementation itself.
    ~IShellLinkPlatform() = default;
};

class TShellLinks {
public:
    // registry makes wrappers rooted at HKEY_CURRENT_USER.
    TShellLinks(IShellLinkPlatform& platform, runtime::RegistryFactory registry);

    // Returns for 0; raises EShellOleError for any other result, success codes included.
    void CheckOle(std::int32_t result) const;
    std::unique_ptr<IShellLinkObject> NewShellLink() const;
    // The path stored for that shell folder in the user's Shell Folders key, as stored.
    std::string GetShellFolder(const char* folderName) const;
    // Creates a shortcut to the target in the named shell folder, in the file NAME.lnk;
    // the shortcut file's path.
    std::string CreateShortcut(const std::string& target, const char* description, const char* folderName,
                               const char* name) const;
    // Opens an existing shortcut file and writes every property of the record into it.
    void UpdateShortcut(const std::string& shortcutPath, const TShellLinkInfo& info) const;
    // The path a shortcut file points at; empty when it cannot be read.
    std::string ShortcutTarget(const std::string& shortcutPath) const;

private:
    IShellLinkPlatform& platform_;
    runtime::RegistryFactory registry_;
};

// Where shortcut files point, for the uninstall, through the shell link object.
class TShellLinkTargets final : public IShortcutTargets {
public:
    explicit TShellLinkTargets(const TShellLinks& links) : links_(links) {}
    std::string TargetOf(const std::string& link) override { return links_.ShortcutTarget(link); }

private:
    const TShellLinks& links_;
};

// The properties of the Start Menu shortcut to the installed program (a path relative to
// the installation folder): the program as target, description and icon; its own folder
// as the folder it starts in, so that it finds the files beside it; no arguments, no hot
// key, a normal window.
TShellLinkInfo StartMenuShortcutInfo(const std::string& destDirSlash, const char* programFile);

// Puts the product's shortcut (Quillon.lnk to QUILLON.EXE for the sample) into the user's
// Start Menu Programs folder: created, then given the full set of properties. The
// shortcut file's path.
std::string AddStartMenuShortcut(const TShellLinks& shellLinks, const std::string& destDirSlash,
                                 const TProductInfo& product);

}  // namespace app
