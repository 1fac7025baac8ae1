// Authenticode signing of a PE file from the tool itself, with no shell and no program
// started but the signer: Debian's osslsigncode with a certificate and key or a PKCS#12
// file, or a vendor's own signing command. The pass phrase of a key comes from the file
// named by KIRV_SIGN_PASS_FILE or from KIRV_SIGN_PASS and reaches osslsigncode over a
// pipe of its own, never on a command line nor in a child's environment;
// KIRV_SIGN_TIMESTAMP=URL has the signature time-stamped. A file is signed beside itself
// and renamed over, so that a failed or interrupted signing leaves it as it was.
// The work with processes is signing_posix.cpp's, and it signs one file at a time (the
// interruption handlers know of one signer); kirv.exe does not sign (signing_win32.cpp
// says so).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "runtime/exception.h"

namespace kirv {

struct TSigning {
    enum class TKind { None, CertAndKey, Pkcs12, Command } kind = TKind::None;
    std::string certificate, key;  // --sign CERT KEY (PEM or DER; CERT may hold the chain)
    std::string pkcs12;            // --pkcs12 FILE (.pfx/.p12)
    std::string command;           // --sign-command CMD
    std::string productName, url;  // osslsigncode -n NAME, -i URL (the product's name and url)
    // Called, when set, with the whole file as it was and as the signer left it, before the
    // signed file replaces the first; it throws (with one line) to refuse the result. The
    // place for the check that the file is still the same PE image, now with a signature.
    std::function<void(const std::string& before, const std::string& after)> checkSigned;
};

// A signing refused or failed: one line that says the cause.
class ESigning : public runtime::Exception {
public:
    explicit ESigning(std::string message) : Exception(std::move(message)) {}
};

// Checks, before anything is packed, that the files can be read and the signer found;
// throws ESigning with a fixed message naming the file.
void CheckSigning(const TSigning& signing);
// Signs the PE file at `path` (a native path) in place: the signer writes beside it, then
// that file is renamed over it; on failure or a signal the file stays as it was. Throws
// ESigning with one line that says the cause.
void SignFile(const TSigning& signing, const std::string& path);

namespace signing {

// The parts of the above that need no process, for the tests.

// A signing command's words: blanks separate them; single quotes keep what they hold as
// it is, double quotes too but for a backslash before `"`, `\`, `$` or a backquote; a
// backslash outside quotes keeps the next character. Nothing is expanded. Throws ESigning
// on an unmatched quote, an empty command, and on what only a shell would make sense of
// (`|`, `&`, `;`, `<`, `>`, `(`, `)`, `$`, a backquote) outside quotes.
std::vector<std::string> SplitCommand(const std::string& command);

// The file's first bytes are those of a DER PKCS#12 file: a SEQUENCE whose first element
// is the INTEGER 3 (its version).
bool IsPkcs12(const std::string& bytes);

// What the signing was, for the sentences that tell why it failed.
struct TSignerRun {
    std::string file;           // the file being signed
    std::string certificate;    // --sign's CERT, or the PKCS#12 file
    std::string key;            // --sign's KEY, or the PKCS#12 file
    bool pkcs12 = false;
    bool passPhraseGiven = false;
    bool keyIsPkcs12 = false;   // by its content
    std::string timestamp;      // KIRV_SIGN_TIMESTAMP
    int exitStatus = 0;         // osslsigncode's
};

// The one line that says why osslsigncode failed, from what it printed (standard output
// and errors together).
std::string SignerFailure(const TSignerRun& run, const std::string& output);

// The last line of a program's output that says something: not blank, not one of
// OpenSSL's error-queue lines, not osslsigncode's closing "Failed"; empty when none.
std::string LastMeaningfulLine(const std::string& output);

// osslsigncode's arguments after its own name for signing `in` into `out`, the pass
// phrase (when one is given) read from `passFile`.
std::vector<std::string> SignerArguments(const TSigning& signing, const std::string& in, const std::string& out,
                                         const std::string& passFile, const std::string& timestamp);

// The path of `program` in the PATH list `path` (':'-separated), skipping empty and
// relative entries; a program with a '/' is taken as it is. Empty when not found as an
// executable regular file.
std::string FindProgram(const std::string& program, const std::string& path);

}  // namespace signing

}  // namespace kirv
