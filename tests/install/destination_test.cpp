// The destinations that the installation refuses before anything is made: characters no
// Windows path holds, and paths below the destination longer than Windows allows (the
// entries' names and the setup's own files); the refusal as the sequence and the
// installation without a window make it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/install_logic.h"

namespace {

const std::vector<std::string> kNames = {"Help\\guide.txt", "QUILLON.EXE", "SITES.INI", "readme.txt"};

// A destination of exactly that length: C:\ and then folders of x's.
std::string DestinationOf(std::size_t length) {
    std::string path = "C:\\";
    while (path.size() < length) path += (path.size() % 40 == 0) ? '\\' : 'x';
    if (path.back() == '\\') path.back() = 'y';
    return path;
}

enum class Verdict { Accepted, Characters, LongPath, LongFolder };

Verdict VerdictOf(const std::string& refusal, const std::string& destination) {
    if (refusal.empty()) return Verdict::Accepted;
    if (refusal == app::FormatText(app::texts::kRefusedCharacters, destination)) return Verdict::Characters;
    return refusal.find("the longest path") != std::string::npos ? Verdict::LongPath : Verdict::LongFolder;
}

TEST(DestinationRefusal, WhatWindowsTakesAndWhatItDoesNot) {
    struct Case {
        std::string destination;
        std::vector<std::string> names;
        Verdict verdict;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Quillon", kNames, Verdict::Accepted},
        {"C:\\Program Files\\Quillon\\", kNames, Verdict::Accepted},
        {"d:\\Quillon", kNames, Verdict::Accepted},
        // Network shares and folders relative to the current one are installed into today.
        {"\\\\server\\share\\Quillon", kNames, Verdict::Accepted},
        {"Quillon", kNames, Verdict::Accepted},
        {"C:\\Program Files (x86)\\Quillon & Co; 2.03 [beta]", kNames, Verdict::Accepted},
        // A colon anywhere but after a drive letter at the start.
        {"C:\\QuillonC:\\Program Files\\Quillon", kNames, Verdict::Characters},
        {"C:\\Quillon:stream", kNames, Verdict::Characters},
        {":\\Quillon", kNames, Verdict::Characters},
        {"1:\\Quillon", kNames, Verdict::Characters},
        {"\\\\server\\share:\\Quillon", kNames, Verdict::Characters},
        {"C:\\Quil*on", kNames, Verdict::Characters},
        {"C:\\Quil?on", kNames, Verdict::Characters},
        {"\\\\?\\C:\\Quillon", kNames, Verdict::Characters},
        {"C:\\\"Quillon\"", kNames, Verdict::Characters},
        {"C:\\<Quillon>", kNames, Verdict::Characters},
        {"C:\\Quillon|more", kNames, Verdict::Characters},
        {"C:\\Quillon\t", kNames, Verdict::Characters},
        {std::string("C:\\Quil\x01on"), kNames, Verdict::Characters},
        // The setup's own files count: Uninstall.exe.part (18 characters) is the longest
        // name here, so 240 + 1 + 18 = 259 is the longest destination taken.
        {DestinationOf(240), kNames, Verdict::Accepted},
        {DestinationOf(241), kNames, Verdict::LongPath},
        {DestinationOf(240) + "\\", kNames, Verdict::Accepted},
        {DestinationOf(241), {}, Verdict::LongPath},
        // An entry's name longer than the setup's own.
        {DestinationOf(230), {std::string(28, 'n')}, Verdict::Accepted},
        {DestinationOf(230), {std::string(29, 'n')}, Verdict::LongPath},
        // A folder of an entry: at most 247 characters, though its file's path is shorter
        // than 259: 236 + 1 + 10 = 247, and one more.
        {DestinationOf(236), {"plugins\\ab\\x"}, Verdict::Accepted},
        {DestinationOf(237), {"plugins\\ab\\x"}, Verdict::LongFolder},
        {DestinationOf(252), kNames, Verdict::LongPath},
    };
    for (const Case& c : cases) {
        const std::string refusal = app::DestinationRefusal(c.destination, c.names);
        EXPECT_EQ(VerdictOf(refusal, c.destination), c.verdict)
            << c.destination.size() << " characters: " << c.destination << "\n" << refusal;
    }
}

TEST(DestinationRefusal, TheMessagesNameThePathTheLengthAndTheLimit) {
    const std::string longPath = DestinationOf(252);
    EXPECT_EQ(app::DestinationRefusal(longPath, kNames),
              "The folder " + longPath +
                  " is too long: the longest path of the installation in it would have 271 characters, and Windows "
                  "allows at most 259. Choose a shorter folder.");
    const std::string deepFolder = DestinationOf(237);
    EXPECT_EQ(app::DestinationRefusal(deepFolder, {"plugins\\ab\\x"}),
              "The folder " + deepFolder +
                  " is too long: a folder of the installation in it would have a path of 248 characters, and Windows "
                  "allows at most 247 for a folder. Choose a shorter folder.");
    EXPECT_EQ(app::DestinationRefusal("C:\\QuillonC:\\Program Files\\Quillon", kNames),
              "The folder C:\\QuillonC:\\Program Files\\Quillon cannot be made: Windows allows a colon in a path only "
              "after its drive letter, and none of the characters * ? \" < > | nor control characters.");
}

}  // namespace
