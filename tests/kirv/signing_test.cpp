// The signing's parts that start no process: the signing command's words, the look at a
// PKCS#12 file, osslsigncode's output made into one sentence (from what osslsigncode 2.9
// printed for each case), and the signer looked up on PATH.
#include "tools/kirv/signing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#endif

#include "tests/support/test_names.h"

namespace {

using kirv::ESigning;
using Words = std::vector<std::string>;
using test_support::PrintTo;

struct SplitRow {
    const char* what;
    const char* command;
    Words words;
};

const SplitRow kSplits[] = {
    {"blanks_separate", "  sign\t-a  b ", {"sign", "-a", "b"}},
    {"single_quotes_keep_everything", R"(sign 'a "b" \c $d')", {"sign", R"(a "b" \c $d)"}},
    {"double_quotes_keep_blanks", R"(sign "my key.pem")", {"sign", "my key.pem"}},
    {"double_quotes_unescape_four", R"(sign "a\"b\\c\$d\`e\n")", {"sign", R"(a"b\c$d`e\n)"}},
    {"quoted_parts_join_a_word", R"(sign a'b c'"d e"f)", {"sign", "ab cd ef"}},
    {"empty_quotes_make_an_empty_word", "sign '' \"\"", {"sign", "", ""}},
    {"backslash_keeps_the_next", R"(sign a\ b \| \$HOME)", {"sign", "a b", "|", "$HOME"}},
    {"quoted_shell_syntax_is_plain", "sign '|' \"a;b\" '$x'", {"sign", "|", "a;b", "$x"}},
    {"no_globbing", "sign *.pem ~/key", {"sign", "*.pem", "~/key"}},
};

class SplitCommand : public testing::TestWithParam<SplitRow> {};

TEST_P(SplitCommand, GivesTheWordsAShellWould) {
    EXPECT_EQ(kirv::signing::SplitCommand(GetParam().command), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Signing, SplitCommand, testing::ValuesIn(kSplits),
                         test_support::RowName());

struct RefusedRow {
    const char* what;
    const char* command;
    const char* message;
};

const RefusedRow kRefusedCommands[] = {
    {"empty", "  ", "--sign-command: the command is empty"},
    {"only_empty_words_are_words", "''", nullptr},
    {"open_single_quote", "sign 'a", "--sign-command: a single quote is not closed"},
    {"open_double_quote", R"(sign "a\")", "--sign-command: a double quote is not closed"},
    {"trailing_backslash", "sign a\\", "--sign-command: a backslash ends the command"},
    {"pipe", "sign a | tee log", "--sign-command is run without a shell: quote the '|' to pass it as it is"},
    {"redirection", "sign a >log", "--sign-command is run without a shell: quote the '>' to pass it as it is"},
    {"variable", "sign $KEY", "--sign-command is run without a shell: quote the '$' to pass it as it is"},
    {"sequence", "sign a; rm b", "--sign-command is run without a shell: quote the ';' to pass it as it is"},
    {"substitution", "sign `cat k`", "--sign-command is run without a shell: quote the '`' to pass it as it is"},
};

class RefusedCommand : public testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedCommand, SaysWhy) {
    const RefusedRow& row = GetParam();
    if (row.message == nullptr) {
        // A command of one empty word is a word: it is refused when the program is looked for.
        EXPECT_EQ(kirv::signing::SplitCommand(row.command), Words{""});
        return;
    }
    try {
        kirv::signing::SplitCommand(row.command);
        ADD_FAILURE() << "accepted " << row.command;
    } catch (const ESigning& e) {
        EXPECT_STREQ(e.what(), row.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Signing, RefusedCommand, testing::ValuesIn(kRefusedCommands),
                         test_support::RowName());

std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Signing, Pkcs12IsToldByItsVersionNotByItsSequence) {
    struct Row {
        const char* what;
        std::string bytes;
        bool pkcs12;
    };
    const Row rows[] = {
        {"PKCS#12, long length", Bytes({0x30, 0x82, 0x0a, 0x0f, 0x02, 0x01, 0x03, 0x30}), true},
        {"PKCS#12, short length", Bytes({0x30, 0x10, 0x02, 0x01, 0x03}), true},
        {"PKCS#12, indefinite length", Bytes({0x30, 0x80, 0x02, 0x01, 0x03}), true},
        {"PKCS#12, four length bytes", Bytes({0x30, 0x84, 0, 0, 1, 0, 0x02, 0x01, 0x03}), true},
        {"DER certificate", Bytes({0x30, 0x82, 0x03, 0x1e, 0x30, 0x82, 0x02, 0x06, 0xa0}), false},
        {"DER RSA key (version 0)", Bytes({0x30, 0x82, 0x04, 0xa4, 0x02, 0x01, 0x00, 0x02}), false},
        {"version 3 but no SEQUENCE", Bytes({0x31, 0x82, 0x0a, 0x0f, 0x02, 0x01, 0x03}), false},
        {"five length bytes", Bytes({0x30, 0x85, 0, 0, 0, 1, 0, 0x02, 0x01, 0x03}), false},
        {"cut short", Bytes({0x30, 0x82, 0x0a, 0x0f, 0x02, 0x01}), false},
        {"PEM", "-----BEGIN ENCRYPTED PRIVATE KEY-----\n", false},
        {"empty", "", false},
    };
    for (const Row& row : rows) EXPECT_EQ(kirv::signing::IsPkcs12(row.bytes), row.pkcs12) << row.what;
}

// What osslsigncode printed, cut to the lines that tell the cases apart.
constexpr const char* kWrongKeyPass =
    "Enter PEM pass phrase:\n"
    "Failed to decode private key file: signer.key (Wrong password?)\n"
    "Failed to read key or certificates\n"
    "40301CE69F7F0000:error:1C800064:Provider routines:ossl_cipher_unpadblock:bad decrypt:../providers/x.c:129:\n"
    "40301CE69F7F0000:error:04800068:PEM routines:pem_read_bio_key_legacy:bad password read:../crypto/pem/x.c:159:\n"
    "Failed\n";
constexpr const char* kNoKeyPass =
    "Failed to decode private key file: signer.key (Wrong password?)\n"
    "Failed to read key or certificates\n"
    "40B01B62757F0000:error:0480006D:PEM routines:PEM_def_callback:problems getting password:../crypto/x.c:62:\n"
    "Failed\n";
constexpr const char* kNoKeyAtAll =
    "Failed to decode private key file: notes.txt (Wrong password?)\n"
    "Failed to read key or certificates\n"
    "40E0:error:1E08010C:DECODER routines:OSSL_DECODER_from_bio:unsupported:../x.c:103:No supported data to decode.\n"
    "Failed\n";
constexpr const char* kWrongPkcs12Pass =
    "Failed to parse PKCS#12 file: signer.pfx (Wrong password?)\n"
    "Failed to read key or certificates\n"
    "4030A56D7F7F0000:error:11800071:PKCS12 routines:PKCS12_parse:mac verify failure:../crypto/x.c:71:\n"
    "Failed\n";
constexpr const char* kNoPkcs12 =
    "Failed to extract PKCS#12 data: signer.pem\n"
    "Failed to read key or certificates\n"
    "40D0:error:0688010A:asn1 encoding routines:asn1_item_embed_d2i:nested asn1 error:../x.c:375:Type=PKCS12\n"
    "Failed\n";
constexpr const char* kNoCertificate =
    "No certificate found\nFailed to read key or certificates\nFailed\n";
constexpr const char* kOtherKey =
    "Failed to checking the consistency of a private key: signer.key\n"
    "          with a public key in any X509 certificate: ca.pem\n\n"
    "Creating a new signature failed\nUnable to prepare new signature\nFailed\n";
constexpr const char* kNoServer =
    "\nHTTP failure: Failed to get data from http://127.0.0.1:9/\n"
    "RFC 3161 timestamping failed\n"
    "Use the \"-t\" option to add the Authenticode Time-Stamp Authority or choose another one\n"
    "Unable to set unauthenticated attributes\nConnecting to http://127.0.0.1:9/\nFailed\n";
constexpr const char* kServerRefused =
    "RFC 3161 timestamping failed\nUnable to set unauthenticated attributes\nFailed\n";
constexpr const char* kNoPe = "Initialization error or unsupported input file type.\nFailed\n";
constexpr const char* kCannotCreate = "Failed to create file: /nonexist/o.exe\nFailed\n";

TEST(Signing, SignerOutputBecomesOneSentence) {
    kirv::signing::TSignerRun key;
    key.file = "setup.exe";
    key.certificate = "signer.pem";
    key.key = "signer.key";
    key.passPhraseGiven = true;
    auto noPass = key;
    noPass.passPhraseGiven = false;
    auto pfxAsKey = key;
    pfxAsKey.key = "signer.pfx";
    pfxAsKey.keyIsPkcs12 = true;
    auto notesAsKey = key;
    notesAsKey.key = "notes.txt";
    kirv::signing::TSignerRun pfx = key;
    pfx.pkcs12 = true;
    pfx.certificate = pfx.key = "signer.pfx";
    auto noPassPfx = pfx;
    noPassPfx.passPhraseGiven = false;
    auto pemAsPfx = pfx;
    pemAsPfx.certificate = pemAsPfx.key = "signer.pem";
    auto failedWith3 = key;
    failedWith3.exitStatus = 3;
    auto stamped = key;
    stamped.timestamp = "http://127.0.0.1:9/";
    const std::string locked = " is locked by a pass phrase: give it in KIRV_SIGN_PASS_FILE or KIRV_SIGN_PASS";

    struct Row {
        const char* what;
        kirv::signing::TSignerRun run;
        const char* output;
        std::string message;
    };
    const Row rows[] = {
        {"a wrong pass phrase", key, kWrongKeyPass, "the pass phrase does not open signer.key"},
        {"no pass phrase for a locked key", noPass, kNoKeyPass, "signer.key" + locked},
        {"a file that holds no key", notesAsKey, kNoKeyAtAll, "notes.txt holds no private key (PEM or DER)"},
        {"a .pfx as the key", pfxAsKey, kWrongKeyPass, "signer.pfx is a PKCS#12 file: give it with --pkcs12"},
        {"a wrong PKCS#12 pass phrase", pfx, kWrongPkcs12Pass, "the pass phrase does not open signer.pfx"},
        {"no PKCS#12 pass phrase", noPassPfx, kWrongPkcs12Pass, "signer.pfx" + locked},
        {"a PEM file as PKCS#12", pemAsPfx, kNoPkcs12, "signer.pem is no PKCS#12 file"},
        {"a certificate that is none", key, kNoCertificate, "signer.pem holds no certificate (PEM or DER)"},
        {"a key of another certificate", key, kOtherKey, "signer.key is not the key of the certificate in signer.pem"},
        {"an unreachable time-stamp server", stamped, kNoServer,
         "the time-stamp server http://127.0.0.1:9/ (KIRV_SIGN_TIMESTAMP) could not be reached"},
        {"a time-stamp server that refuses", stamped, kServerRefused,
         "the time-stamp server http://127.0.0.1:9/ (KIRV_SIGN_TIMESTAMP) did not time-stamp the signature"},
        {"no PE image", key, kNoPe, "signing setup.exe: it is no PE image"},
        {"anything else: the last line", key, kCannotCreate,
         "signing setup.exe: osslsigncode: Failed to create file: /nonexist/o.exe"},
        {"nothing said", failedWith3, "Failed\n", "signing setup.exe: osslsigncode failed (exit status 3)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(kirv::signing::SignerFailure(row.run, row.output), row.message) << row.what;
}

TEST(Signing, LastMeaningfulLineSkipsNoiseAndKeepsWhatSaysSomething) {
    struct Row {
        const char* output;
        const char* line;
    };
    const Row rows[] = {
        {"first\nsecond\n", "second"},
        {"  said  \r\n\n   \nFailed\n", "said"},
        {"said\n4030A56D7F7F0000:error:11800071:PKCS12 routines:x\n", "said"},
        // Not OpenSSL's queue: a word before ":error:".
        {"said\nsigner:error: token not present\n", "signer:error: token not present"},
        {"Enter PEM pass phrase:\n", ""},
        {"no newline at the end", "no newline at the end"},
        {"", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(kirv::signing::LastMeaningfulLine(row.output), row.line) << row.output;
}

#ifndef _WIN32
// The signer on PATH: only absolute folders are searched, so that a file named like it in
// the current folder (or one below it) is never run.
TEST(Signing, FindProgramSearchesAbsoluteFoldersOnly) {
    char pattern[] = "/tmp/kirv-signing-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    const std::string root = made;
    const auto program = [](const std::string& path, mode_t mode) {
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), mode);
    };
    for (const char* folder : {"/here", "/here/rel", "/plain", "/exec", "/dir", "/dir/signer"})
        ::mkdir((root + folder).c_str(), 0755);
    program(root + "/here/signer", 0755);
    program(root + "/here/rel/signer", 0755);
    program(root + "/plain/signer", 0644);
    program(root + "/exec/signer", 0755);
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir((root + "/here").c_str()), 0);

    using kirv::signing::FindProgram;
    EXPECT_EQ(FindProgram("signer", ":.:rel:./rel"), "") << "empty and relative entries";
    EXPECT_EQ(FindProgram("signer", root + "/plain:" + root + "/dir"), "") << "not executable, a folder";
    EXPECT_EQ(FindProgram("signer", ".:" + root + "/plain:" + root + "/exec/:" + root + "/here"),
              root + "/exec/signer");
    EXPECT_EQ(FindProgram("./signer", ""), "./signer") << "a word with a slash, as it is";
    EXPECT_EQ(FindProgram("rel/signer", root + "/exec"), "rel/signer");
    EXPECT_EQ(FindProgram("./nothing", root + "/exec"), "");
    EXPECT_EQ(FindProgram("signer", ""), "");

    ASSERT_EQ(::chdir(old), 0);
    const std::string remove = "rm -rf '" + root + "'";
    EXPECT_EQ(std::system(remove.c_str()), 0);
}
#endif

}  // namespace
