/*
 * Implements the shell link interfaces over COM. CreateShellLink obtains the link interface and
 * hands out the wrapper only on S_OK; QueryPersistFile then adds the persistence interface that
 * Load and Save work through. Results pass back unchanged, leaving the caller to judge them. COM
 * must already be initialized on the calling thread, as nothing here does it.
 */
#include "app/shell_links_win32.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

namespace app {

std::array<wchar_t, MAX_PATH> WideFileName(const std::string& name) {
    std::array<wchar_t, MAX_PATH> wide{};
    // The length -1 converts the terminating zero too, so at most 259 UTF-16 units of name fit. A
    // failed conversion may leave part of the name in the buffer, hence the clearing.
    if (::MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide.data(), static_cast<int>(wide.size())) == 0)
        wide.fill(L'\0');
    return wide;
}

namespace {

// The platform's published identifiers of the shell link class and the two interfaces,
// written out here: the system's uuid library would bring every identifier it has.
constexpr CLSID kClsidShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIidShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIidPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class TWin32ShellLink : public IShellLinkObject {
public:
    // Where CoCreateInstance puts the link interface.
    void** PutLink() { return link_.Put(); }

    // Uses link_ without a check: CreateShellLink must have filled it through PutLink first.
    std::int32_t QueryPersistFile() override { return link_->QueryInterface(kIidPersistFile, persist_.Put()); }
    std::int32_t SetPath(const std::string& path) override { return link_->SetPath(path.c_str()); }
    std::int32_t SetArguments(const std::string& arguments) override { return link_->SetArguments(arguments.c_str()); }
    std::int32_t SetDescription(const std::string& description) override {
        return link_->SetDescription(description.c_str());
    }
    std::int32_t SetWorkingDirectory(const std::string& folder) override {
        return link_->SetWorkingDirectory(folder.c_str());
    }
    std::int32_t SetIconLocation(const std::string& file, std::int32_t index) override {
        return link_->SetIconLocation(file.c_str(), index);
    }
    std::int32_t SetShowCmd(std::int32_t showCmd) override { return link_->SetShowCmd(showCmd); }
    std::int32_t SetHotkey(std::uint16_t hotkey) override { return link_->SetHotkey(hotkey); }
    std::int32_t Resolve(std::uint32_t flags) override { return link_->Resolve(nullptr, flags); }
    std::int32_t GetPath(std::string& path) override {
        char buffer[MAX_PATH + 1] = {};
        const HRESULT result = link_->GetPath(buffer, sizeof buffer, nullptr, SLGP_RAWPATH);
        // A link without a path answers S_FALSE, a success code; comparing with S_OK gives an
        // empty path for it as well.
        path = result == S_OK ? buffer : "";
        return result;
    }
    std::int32_t Load(const std::string& fileName, std::uint32_t mode) override {
        // Before a successful QueryPersistFile there is no interface to call, so the caller gets
        // an error result instead of a null dereference.
        if (!persist_) return E_POINTER;
        const auto wide = WideFileName(fileName);
        return persist_->Load(wide.data(), mode);
    }
    std::int32_t Save(const std::string& fileName, bool remember) override {
        if (!persist_) return E_POINTER;
        const auto wide = WideFileName(fileName);
        return persist_->Save(wide.data(), remember ? TRUE : FALSE);
    }

private:
    // Released in the reverse order of acquisition: the persistence interface, then the link.
    TComRef<IShellLinkA> link_;
    // Members are destroyed in reverse order of declaration, so this one must stay below link_ to
    // be released first.
    TComRef<IPersistFile> persist_;
};

}  // namespace

std::int32_t TWin32ShellLinkPlatform::CreateShellLink(std::unique_ptr<IShellLinkObject>& link) {
    // Held by its concrete type because PutLink is not part of IShellLinkObject.
    auto created = std::make_unique<TWin32ShellLink>();
    const HRESULT result =
        ::CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkA, created->PutLink());
    // On any other result the caller's pointer stays as it was and the new wrapper is destroyed on
    // return.
    if (result == S_OK) link = std::move(created);
    return result;
}

// Later system calls on the thread may overwrite this code, so it has to be read right after the
// failure, as CheckOle does.
std::uint32_t TWin32ShellLinkPlatform::LastError() { return ::GetLastError(); }

}  // namespace app
