#include "app/known_folders.h"

#include <cstring>

namespace app {

const TKnownFolderForm* KnownFolderForm(const std::string& path) {
    for (const TKnownFolderForm& known : kKnownFolderForms) {
        const std::size_t length = std::strlen(known.form);
        if (path.compare(0, length, known.form) == 0 && (path.size() == length || path[length] == '\\')) return &known;
    }
    return nullptr;
}

std::string ResolveKnownFolder(const std::string& path, IKnownFolders& folders) {
    const TKnownFolderForm* known = KnownFolderForm(path);
    std::string resolved = known != nullptr ? folders.Path(known->folder) : std::string();
    if (resolved.empty()) return path;
    // (A folder at a drive's root ends in its backslash.)
    if (resolved.back() == '\\') resolved.pop_back();
    resolved.append(path, std::strlen(known->form));
    return resolved;
}

std::string DefaultDestination(const TProductInfo& product, const std::string& installedLocation,
                               IKnownFolders& folders) {
    if (!installedLocation.empty()) return installedLocation;
    return ResolveKnownFolder(product.Destination, folders);
}

}  // namespace app
