/*
 * Creates, rewrites and reads shortcut files through a shell link object made anew for each
 * operation. AddStartMenuShortcut is the whole path: StartMenuShortcutInfo computes the
 * properties, CreateShortcut makes the file in the folder the registry names, and UpdateShortcut
 * loads that file again and fills it in. These steps raise an exception when a checked call fails,
 * whereas ShortcutTarget answers failure with an empty string. The persistence interface has to be
 * asked for before a link is loaded or saved.
 */
#include "app/shell_links.h"

#include <iterator>

namespace app {

namespace {

// Appends the value in upper-case hexadecimal digits without leading zeros.
void AppendHex(std::string& text, std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Eight digits hold any 32-bit value. They are filled from the end, lowest digit first: 0x4C
    // stores C, then 4 before it. The loop body runs at least once, so 0 gives "0".
    char digits[8];
    char* first = std::end(digits);
    do {
        *--first = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    text.append(first, std::end(digits));
}

}  // namespace

EShellOleError::EShellOleError(std::int32_t result, std::uint32_t lastError)
    : Exception(MessageFor(result, lastError)) {}

std::string EShellOleError::MessageFor(std::int32_t result, std::uint32_t lastError) {
    std::string text = "OLE function call failed. HResult is $";
    // The cast shows a negative result in its usual form: -2147467259 is written as 80004005.
    AppendHex(text, static_cast<std::uint32_t>(result));
    text += ". GetLastError is $";
    AppendHex(text, lastError);
    return text;
}

// The platform is held by reference and must outlive this object.
TShellLinks::TShellLinks(IShellLinkPlatform& platform, runtime::RegistryFactory registry)
    : platform_(platform), registry_(std::move(registry)) {}

void TShellLinks::CheckOle(std::int32_t result) const {
    if (result != 0) throw EShellOleError(result, platform_.LastError());
}

std::unique_ptr<IShellLinkObject> TShellLinks::NewShellLink() const {
    std::unique_ptr<IShellLinkObject> link;
    CheckOle(platform_.CreateShellLink(link));
    return link;
}

std::string TShellLinks::GetShellFolder(const char* folderName) const {
    const std::unique_ptr<runtime::IRegistry> registry = registry_();
    if (!registry->OpenKey(links::kShellFoldersKey)) throw runtime::ERegistryException::KeyNotFound(links::kShellFoldersKey);
    std::string folder = registry->ReadString(folderName);
    // An empty folder would make CreateShortcut build a path such as \Quillon.lnk, in the root of
    // the current drive.
    if (folder.empty()) throw runtime::ERegistryException::ItemNotFound(folderName);
    registry->CloseKey();
    return folder;
}

std::string TShellLinks::CreateShortcut(const std::string& target, const char* description, const char* folderName,
                                        const char* name) const {
    const std::unique_ptr<IShellLinkObject> link = NewShellLink();
    CheckOle(link->QueryPersistFile());
    CheckOle(link->SetPath(target));
    if (*description != '\0') CheckOle(link->SetDescription(description));
    std::string path = GetShellFolder(folderName);
    path += '\\';
    path += name;
    path += links::kLinkExtension;
    link->Save(path, true);  // a failure shows in the Load that follows
    return path;
}

void TShellLinks::UpdateShortcut(const std::string& shortcutPath, const TShellLinkInfo& info) const {
    const std::unique_ptr<IShellLinkObject> link = NewShellLink();
    CheckOle(link->QueryPersistFile());
    // The file is loaded first so that the setters below change its own link object; their changes
    // reach the file with Save.
    CheckOle(link->Load(shortcutPath, links::kLoadMode));
    CheckOle(link->Resolve(links::kResolveFlags));
    CheckOle(link->SetPath(info.Path));
    CheckOle(link->SetArguments(info.Arguments));
    CheckOle(link->SetDescription(info.Description));
    CheckOle(link->SetWorkingDirectory(info.WorkingDirectory));
    CheckOle(link->SetIconLocation(info.IconLocation, info.IconIndex));
    CheckOle(link->SetShowCmd(info.ShowCmd));
    CheckOle(link->SetHotkey(info.Hotkey));
    link->Save(shortcutPath, true);
}

std::string TShellLinks::ShortcutTarget(const std::string& shortcutPath) const {
    std::unique_ptr<IShellLinkObject> link;
    std::string target;
    // Each call runs only if the one before returned 0, so link is not used unless it was created.
    if (platform_.CreateShellLink(link) != 0 || link->QueryPersistFile() != 0 ||
        link->Load(shortcutPath, links::kLoadMode) != 0 || link->GetPath(target) != 0)
        return std::string();
    return target;
}

TShellLinkInfo StartMenuShortcutInfo(const std::string& destDirSlash, const char* programFile) {
    // The two are joined as they stand, so destDirSlash must end with a backslash.
    const std::string program = destDirSlash + programFile;
    TShellLinkInfo info;
    info.Path = program;
    info.Description = program;
    info.WorkingDirectory = program;
    // Keeps the text through the last backslash: C:\Apps\bin\q.exe gives C:\Apps\bin\. With no
    // backslash, rfind's npos plus 1 is 0 and the folder is empty.
    info.WorkingDirectory.resize(program.rfind('\\') + 1);
    info.IconLocation = program;
    info.IconIndex = 0;
    info.ShowCmd = links::kShowNormal;
    info.Hotkey = 0;
    return info;
}

std::string AddStartMenuShortcut(const TShellLinks& shellLinks, const std::string& destDirSlash,
                                 const TProductInfo& product) {
    // The first shortcut already points at the installed program: the shell answers a
    // target that does not exist, such as the bare name "Quillon", with a result that is
    // not 0.
    const TShellLinkInfo info = StartMenuShortcutInfo(destDirSlash, product.ProgramFile);
    const std::string path = shellLinks.CreateShortcut(info.Path, "", links::kProgramsFolder, product.ShortcutName);
    // Needs the file just created, since UpdateShortcut loads it from this path.
    shellLinks.UpdateShortcut(path, info);
    return path;
}

}  // namespace app
