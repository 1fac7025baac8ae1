// A message box's text made to fit the screen: long paths broken at their backslashes, a
// part longer than a line shortened in its middle, everything else left as it was.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "toolkit/box_text.h"

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string WithoutBreaks(std::string text) {
    std::erase(text, '\n');
    return text;
}

TEST(BoxText, ShortWordsAndTheirBlanksAreLeftAsTheyAre) {
    for (const char* text : {"", "Quillon Setup Complete.", "The directory C:\\Program Files\\Quillon does not exist. Create it?",
                             "Setup is not complete.  If you abort now,\r\nthe program may not run properly. "}) {
        EXPECT_EQ(toolkit::FitBoxText(text), text);
    }
    const std::string line(toolkit::kBoxLineChars, 'a');
    EXPECT_EQ(toolkit::FitBoxText(line), line);
}

TEST(BoxText, ALongPathIsBrokenAtItsBackslashesIntoLinesOfALinesLength) {
    std::string path = "C:\\";
    for (int i = 0; i < 20; ++i) path += "folder" + std::to_string(i) + "\\";
    path += "Quillon";
    const std::string text = "The directory " + path + " does not exist. Create it?";
    const std::string fitted = toolkit::FitBoxText(text);
    // Nothing is lost: the breaks are the only change, and a backslash follows each.
    EXPECT_EQ(WithoutBreaks(fitted), text);
    for (std::size_t at = fitted.find('\n'); at != std::string::npos; at = fitted.find('\n', at + 1))
        EXPECT_EQ(fitted[at + 1], '\\') << fitted;
    for (const std::string& word : Words(fitted)) EXPECT_LE(word.size(), toolkit::kBoxLineChars) << word;
    EXPECT_EQ(fitted.rfind("The directory C:\\folder0\\", 0), 0u) << fitted;
    EXPECT_NE(fitted.find("\\Quillon does not exist."), std::string::npos) << fitted;
}

TEST(BoxText, APartLongerThanALineKeepsItsBeginningAndItsEnd) {
    const std::string part = "begin" + std::string(300, 'x') + "end";
    const std::string fitted = toolkit::FitBoxText("The folder C:\\" + part + "\\Quillon is too long.");
    for (const std::string& word : Words(fitted)) EXPECT_LE(word.size(), toolkit::kBoxLineChars) << word;
    EXPECT_NE(fitted.find("The folder C:\n\\beginxx"), std::string::npos) << fitted;
    EXPECT_NE(fitted.find("...xx"), std::string::npos) << fitted;
    EXPECT_NE(fitted.find("xxend\n\\Quillon"), std::string::npos) << fitted;
    EXPECT_NE(fitted.find("Quillon is too long."), std::string::npos) << fitted;
    // A long word without a backslash too.
    const std::string word(200, 'w');
    EXPECT_EQ(toolkit::FitBoxText(word).size(), toolkit::kBoxLineChars);
}

}  // namespace
