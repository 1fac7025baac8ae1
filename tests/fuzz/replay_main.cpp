// Runs a fuzz target over its seed corpus, without libFuzzer: every build replays
// the committed inputs as a plain test. The corpus is compiled in (see CMakeLists.txt),
// so the Windows build finds it under Wine too. Files named on the command line are
// run instead, to look at one input.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "seed_corpus.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            std::ifstream file(argv[i], std::ios::binary);
            if (!file) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            std::printf("ran %s (%zu bytes)\n", argv[i], bytes.size());
        }
        return 0;
    }
    std::size_t count = 0;
    for (const fuzz::TSeed& seed : fuzz::Seeds()) {
        LLVMFuzzerTestOneInput(seed.data, seed.size);
        ++count;
    }
    if (count == 0) {
        std::fprintf(stderr, "the seed corpus is empty\n");
        return 1;
    }
    std::printf("%s: %zu seed inputs replayed\n", fuzz::TargetName(), count);
    return 0;
}
