// FoldedTogether (entry_names.h), in a file of its own: a program that never calls it (the
// setup) then links neither it nor the library's tree of std::map that it needs.
#include <map>

#include "codec/entry_name_parts.h"
#include "codec/entry_names.h"

namespace codec {

std::vector<std::size_t> FoldedTogether(const std::vector<std::string>& names) {
    // Every file and folder the names make so far, by identity: how it is spelled,
    // whether it is a file, and the first name that made it.
    struct TMade {
        std::string spelled;
        bool file;
        std::size_t by;
    };
    std::map<std::string, TMade> made;
    std::vector<std::size_t> folded(names.size(), kFoldsWithNone);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::vector<std::string> parts = Parts(names[i]);
        std::string spelled;
        std::string identity;
        for (std::size_t k = 0; k < parts.size() && folded[i] == kFoldsWithNone; ++k) {
            if (k > 0) spelled += '\\';
            spelled += parts[k];
            const std::string_view trimmed = Trimmed(parts[k]);
            // A part that Windows drops altogether makes no file or folder of its own.
            if (trimmed.empty()) continue;
            if (!identity.empty()) identity += '\\';
            AppendFolded(identity, trimmed);
            const bool file = k + 1 == parts.size();
            const auto [at, fresh] = made.try_emplace(identity, TMade{spelled, file, i});
            if (!fresh && (at->second.spelled != spelled || at->second.file != file)) folded[i] = at->second.by;
        }
    }
    return folded;
}

}  // namespace codec
