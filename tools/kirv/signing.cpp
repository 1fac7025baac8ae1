// The parts of the signing that need no process: the signing command's words, the look at
// a PKCS#12 file, osslsigncode's arguments and what its output is made into.
#include "tools/kirv/signing.h"

#include <cstring>

namespace kirv::signing {

namespace {

// A carriage return is not blank here: SplitCommand takes one as part of a word, and
// LastMeaningfulLine strips it by itself.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// What a shell would take as its own syntax outside quotes.
bool ShellSyntax(char c) { return std::strchr("|&;<>()$`", c) != nullptr; }

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

// One pass over the characters, gathering a word until a blank outside quotes ends it. Quoted and
// bare pieces that touch join into one word: a'b c'd gives "ab cd".
std::vector<std::string> SplitCommand(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (Blank(c)) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the quotes are looked at, so that '' counts as a word though it adds no
        // character: sign '' gives two words, the second empty.
        inWord = true;
        if (c == '\'') {
            const std::size_t end = command.find('\'', i + 1);
            if (end == std::string::npos) throw ESigning("--sign-command: a single quote is not closed");
            word.append(command, i + 1, end - i - 1);
            // Leaves i on the closing quote, which the loop's own step then passes. For 'ab' at
            // the start, end is 3, two characters are taken from index 1, and reading goes on at
            // 4.
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= command.size()) throw ESigning("--sign-command: a double quote is not closed");
                if (command[i] == '"') break;
                // Only before these four characters is the backslash dropped, and the one after it
                // is added without being tested as a closing quote. Before others it stays:
                // "C:\dir" keeps its backslash, while "a\"b" gives a"b.
                if (command[i] == '\\' && i + 1 < command.size() && std::strchr("\"\\$`", command[i + 1]) != nullptr)
                    ++i;
                word += command[i];
            }
        } else if (c == '\\') {
            if (i + 1 >= command.size()) throw ESigning("--sign-command: a backslash ends the command");
            word += command[++i];
        } else if (ShellSyntax(c)) {
            throw ESigning(std::string("--sign-command is run without a shell: quote the '") + c +
                           "' to pass it as it is");
        } else {
            word += c;
        }
    }
    // The last word has no blank after it to end it.
    if (inWord) words.push_back(word);
    // Callers take the first word as the program without looking, so the list must never come back
    // empty.
    if (words.empty()) throw ESigning("--sign-command: the command is empty");
    return words;
}

bool IsPkcs12(const std::string& bytes) {
    // Past the end it gives 0x100, which no byte can equal, so a short or empty input fails the
    // comparisons without length checks of its own.
    const auto byte = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100u; };
    if (byte(0) != 0x30) return false;
    // The SEQUENCE's length: short form, long form of 1 to 4 bytes, or indefinite (BER).
    std::size_t at = 2;
    const unsigned length = byte(1);
    // From 0x81 to 0x84 the low bits count the length bytes that follow, and these are skipped
    // unread. With 30 82 0A 10 02 01 03, at becomes 4, where the INTEGER begins. The longest form
    // reads up to index 8, so the 16 bytes that the callers read are enough.
    if (length > 0x80 && length <= 0x84) at += length - 0x80;
    else if (length > 0x84) return false;
    return byte(at) == 0x02 && byte(at + 1) == 0x01 && byte(at + 2) == 0x03;
}

std::string LastMeaningfulLine(const std::string& output) {
    std::string last;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        // A last line without a newline puts start past the end, which stops the loop.
        start = end + 1;
        while (!line.empty() && (Blank(line.back()) || line.back() == '\r')) line.pop_back();
        std::size_t first = 0;
        while (first < line.size() && Blank(line[first])) ++first;
        line.erase(0, first);
        // OpenSSL's error queue: "40301CE69F7F0000:error:0688010A:asn1 encoding routines:...".
        const std::size_t colon = line.find(":error:");
        // The first character that is no hexadecimal digit must be the colon itself: the sample
        // above gives 16 for both. A line such as "signer:error:x" is kept, since its first such
        // character is at 0.
        const bool queue = colon != std::string::npos && colon > 0 &&
                           line.find_first_not_of("0123456789ABCDEFabcdef") == colon;
        // "Failed" must be the whole trimmed line; "Failed to open x" still counts as a reason.
        // Prompts for a pass phrase are skipped too, as they tell no cause.
        if (line.empty() || queue || line == "Failed" || Has(line, "pass phrase:")) continue;
        last = line;
    }
    return last;
}

// The first match wins, so the order matters: known causes come before the fallback, which quotes
// the signer's last meaningful line. For a PKCS#12 run the caller sets both key and certificate to
// that one file, so either name fits the sentences.
std::string SignerFailure(const TSignerRun& run, const std::string& output) {
    const std::string locked = " is locked by a pass phrase: give it in KIRV_SIGN_PASS_FILE or KIRV_SIGN_PASS";
    // Decided by the key file's content, before the output is read, so that the advice does not
    // depend on how the signer words its failure.
    if (!run.pkcs12 && run.keyIsPkcs12) return run.key + " is a PKCS#12 file: give it with --pkcs12";
    if (Has(output, "Failed to decode private key file")) {
        // The outer message alone does not tell a wrong or absent pass phrase from a file that
        // holds no key; these finer messages do.
        if (Has(output, "bad decrypt") || Has(output, "wrong password") || Has(output, "bad password read") ||
            Has(output, "problems getting password"))
            return run.passPhraseGiven ? "the pass phrase does not open " + run.key : run.key + locked;
        return run.key + " holds no private key (PEM or DER)";
    }
    if (Has(output, "Failed to parse PKCS#12 file")) {
        if (Has(output, "mac verify failure") || Has(output, "Wrong password"))
            return run.passPhraseGiven ? "the pass phrase does not open " + run.key : run.key + locked;
        return run.key + " is no PKCS#12 file";
    }
    if (Has(output, "Failed to extract PKCS#12 data")) return run.key + " is no PKCS#12 file";
    if (Has(output, "No certificate found")) return run.certificate + " holds no certificate (PEM or DER)";
    if (Has(output, "consistency of a private key"))
        return run.key + " is not the key of the certificate in " + run.certificate;
    // Looked at only when a time stamp was asked for, as the sentences name its server. Inside, a
    // failed connection is told apart from a server that gave no usable stamp.
    if (!run.timestamp.empty() && (Has(output, "timestamping failed") || Has(output, "HTTP failure"))) {
        if (Has(output, "HTTP failure") || Has(output, "Failed to get data"))
            return "the time-stamp server " + run.timestamp + " (KIRV_SIGN_TIMESTAMP) could not be reached";
        return "the time-stamp server " + run.timestamp + " (KIRV_SIGN_TIMESTAMP) did not time-stamp the signature";
    }
    if (Has(output, "unsupported input file type")) return "signing " + run.file + ": it is no PE image";
    const std::string line = LastMeaningfulLine(output);
    // With nothing worth quoting, the exit status is all that is left to report.
    if (line.empty())
        return "signing " + run.file + ": osslsigncode failed (exit status " + std::to_string(run.exitStatus) + ")";
    return "signing " + run.file + ": osslsigncode: " + line;
}

// Each flag and value is an element of its own, so paths and names with blanks need no quoting. An
// empty optional value drops its flag as well, since a flag left alone would take the next one as
// its value.
std::vector<std::string> SignerArguments(const TSigning& signing, const std::string& in, const std::string& out,
                                         const std::string& passFile, const std::string& timestamp) {
    std::vector<std::string> arguments{"sign", "-h", "sha256"};
    if (signing.kind == TSigning::TKind::Pkcs12) {
        arguments.insert(arguments.end(), {"-pkcs12", signing.pkcs12});
    } else {
        arguments.insert(arguments.end(), {"-certs", signing.certificate, "-key", signing.key});
    }
    // SignFile passes /dev/fd/3 here, the pipe's reading end in the child, so the argument shows
    // only where the phrase is read.
    if (!passFile.empty()) arguments.insert(arguments.end(), {"-readpass", passFile});
    if (!signing.productName.empty()) arguments.insert(arguments.end(), {"-n", signing.productName});
    if (!signing.url.empty()) arguments.insert(arguments.end(), {"-i", signing.url});
    if (!timestamp.empty()) arguments.insert(arguments.end(), {"-ts", timestamp});
    arguments.insert(arguments.end(), {"-in", in, "-out", out});
    return arguments;
}

}  // namespace kirv::signing
