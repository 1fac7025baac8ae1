/*
 * Writes, reads and removes the product's uninstall entry in the registry, and compares the
 * installed version with this setup's. Writing, reading and removing all go through EntryRoot and
 * EntryKey, so the three meet at the same key for the same product. What ReadUninstallEntry
 * returns feeds OlderThanInstalled, and then OlderVersionText for the wording.
 */
#include "app/uninstall_entry.h"

#include <cstring>
#include <string_view>

#include "app/main_layout.h"
#include "app/version_numbers.h"
#include "runtime/ascii.h"

namespace app {

namespace {

// A value that is missing or not a string reads as empty.
std::string StringOrEmpty(runtime::IRegistry& key, const char* name) {
    try {
        return key.ReadString(name);
    } catch (const runtime::ERegistryException&) {
        return {};
    }
}

}  // namespace

runtime::TRegistryRoot EntryRoot(const TProductInfo& product) {
    return UserScope(product) ? runtime::TRegistryRoot::CurrentUser : runtime::TRegistryRoot::MachineWide;
}

std::string EntryKey(const TProductInfo& product) {
    // Deleting works on this key, so an empty Id must stop here: the key would otherwise be the
    // parent of every product's entry.
    if (*product.Id == '\0' || std::strchr(product.Id, '\\') != nullptr) throw EUninstallEntry(product.Id);
    std::string key = texts::kUninstallKey;
    key += product.Id;
    return key;
}

void WriteUninstallEntry(const runtime::WritableRegistryFactory& registry, const TProductInfo& product,
                         const TInstallation& installation) {
    // Taken before the registry is touched, so a bad Id throws while an existing entry is still
    // whole.
    const std::string key = EntryKey(product);
    const std::string folder = WithBackslash(installation.folder);
    const std::string uninstaller = folder + texts::kUninstaller;
    std::string command = "\"";
    command += uninstaller;
    command += '"';
    const std::string quiet = command + texts::kQuietSwitch;
    const std::string program = folder + product.ProgramFile;
    // The installed program, or the uninstaller when there is none.
    const std::string& icon = *product.ProgramFile != '\0' ? program : uninstaller;
    // Two digits, or four for the year.
    std::string date;
    // The widths keep the leading zeros: 5 March 2024 gives 20240305.
    runtime::AppendDecimal(date, static_cast<std::uint32_t>(installation.year), 4);
    runtime::AppendDecimal(date, static_cast<std::uint32_t>(installation.month), 2);
    runtime::AppendDecimal(date, static_cast<std::uint32_t>(installation.day), 2);
    // The web page last: it is written only when there is one.
    const struct {
        // The rows only point into product, installation and the strings built above, which
        // therefore have to live until the loops below are done.
        const char* name;
        const char* text;
    } strings[] = {
        {"DisplayName", product.Title},       {"DisplayVersion", product.Version},
        {"Publisher", product.Publisher},     {"InstallLocation", installation.folder.c_str()},
        {"UninstallString", command.c_str()}, {"QuietUninstallString", quiet.c_str()},
        {"DisplayIcon", icon.c_str()},        {"InstallDate", date.c_str()},
        {"URLInfoAbout", product.Url},
    };
    // KB rounded up; a size past what the number holds is written as its largest.
    const std::uint64_t kb = installation.bytes / 1024 + (installation.bytes % 1024 != 0);
    const struct {
        const char* name;
        std::uint32_t value;
    } numbers[] = {
        {"EstimatedSize", kb > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(kb)},
        {"NoModify", 1},
        {"NoRepair", 1},
    };

    const auto entry = registry(EntryRoot(product));
    // The result is not needed: false only means that this is a first installation.
    entry->DeleteKey(key);
    entry->CreateKey(key);
    // The test on Url compares pointers, not text: a value held at another address is written even
    // when it is empty.
    for (const auto& value : strings)
        if (value.text != product.Url || *value.text != '\0') entry->WriteString(value.name, value.text);
    for (const auto& value : numbers) entry->WriteDword(value.name, value.value);
}

TInstalledEntry ReadUninstallEntry(const runtime::WritableRegistryFactory& registry, const TProductInfo& product) {
    TInstalledEntry installed;
    const auto entry = registry(EntryRoot(product));
    // Without a key the result keeps its defaults, found being false.
    if (!entry->OpenKey(EntryKey(product))) return installed;
    installed.found = true;
    installed.location = StringOrEmpty(*entry, "InstallLocation");
    installed.version = StringOrEmpty(*entry, "DisplayVersion");
    return installed;
}

bool RemoveUninstallEntry(const runtime::WritableRegistryFactory& registry, const TProductInfo& product) {
    return registry(EntryRoot(product))->DeleteKey(EntryKey(product));
}

bool OlderThanInstalled(const TProductInfo& product, const TInstalledEntry& installed) {
    // Testing found first keeps the empty version of a missing entry out of the comparison.
    return installed.found && OlderVersion(product.Version, installed.version);
}

std::string OlderVersionText(const char* text, const TProductInfo& product, const TInstalledEntry& installed) {
    // Each %s in turn, so that a version that holds one is put in as it is.
    std::string out = text;
    std::size_t at = 0;
    for (const std::string_view value : {std::string_view(installed.version), std::string_view(product.Version)}) {
        // The search resumes behind the text just put in. In kOlderVersionQuestion the first %s is
        // at 33; with "2.03" in its place the next search starts at 37. A text with a single %s
        // gets the installed version only.
        at = out.find("%s", at);
        if (at == std::string::npos) break;
        out.replace(at, 2, value);
        at += value.size();
    }
    return out;
}

}  // namespace app
