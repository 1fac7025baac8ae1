// A test program over the signing (tools/kirv/signing.h), for tool/signing.bats:
//   kirv_signing_tool check|sign SIGNER [-n NAME] [-i URL] [--refuse] [FILE...]
// SIGNER is --sign CERT KEY, --pkcs12 FILE or --sign-command CMD. `check` runs
// CheckSigning, `sign` CheckSigning and then SignFile on each FILE in turn. --refuse
// plugs in a check of the result that refuses it, saying what it was handed.
// Status 0 done, 1 refused or failed (the message on standard error), 2 a usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/kirv/signing.h"

int main(int argc, char** argv) {
    const auto usage = [] {
        std::fputs("usage: kirv_signing_tool check|sign --sign CERT KEY|--pkcs12 FILE|--sign-command CMD "
                   "[-n NAME] [-i URL] [--refuse] [FILE...]\n", stderr);
        return 2;
    };
    if (argc < 2) return usage();
    const std::string action = argv[1];
    if (action != "check" && action != "sign") return usage();
    kirv::TSigning signing;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        const int left = argc - i - 1;
        if (word == "--sign" && left >= 2) {
            signing.kind = kirv::TSigning::TKind::CertAndKey;
            signing.certificate = argv[++i];
            signing.key = argv[++i];
        } else if (word == "--pkcs12" && left >= 1) {
            signing.kind = kirv::TSigning::TKind::Pkcs12;
            signing.pkcs12 = argv[++i];
        } else if (word == "--sign-command" && left >= 1) {
            signing.kind = kirv::TSigning::TKind::Command;
            signing.command = argv[++i];
        } else if (word == "-n" && left >= 1) {
            signing.productName = argv[++i];
        } else if (word == "-i" && left >= 1) {
            signing.url = argv[++i];
        } else if (word == "--refuse") {
            signing.checkSigned = [](const std::string& before, const std::string& after) {
                const bool grown = after.size() > before.size() && after.compare(0, 2, "MZ") == 0;
                throw kirv::ESigning("the check refused it (" + std::to_string(before.size()) + " bytes before, " +
                                     (grown ? "a larger MZ image" : "something else") + " after)");
            };
        } else if (!word.empty() && word[0] == '-') {
            return usage();
        } else {
            files.push_back(word);
        }
    }
    try {
        kirv::CheckSigning(signing);
        if (action == "sign")
            for (const std::string& file : files) {
                kirv::SignFile(signing, file);
                std::printf("signed %s\n", file.c_str());
            }
    } catch (const kirv::ESigning& e) {
        std::fprintf(stderr, "kirv_signing_tool: %s\n", e.what());
        return 1;
    }
    return 0;
}
