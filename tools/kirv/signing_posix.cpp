// The signing on POSIX: the checks of the files, the signer found on PATH, started with
// posix_spawn (no shell) with the pass phrase on a pipe of its own, and the signed file
// renamed over the one it signs.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "tools/kirv/interrupt.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/signing.h"

extern char** environ;

namespace kirv {

namespace {

constexpr const char* kSigner = "osslsigncode";
constexpr const char* kSignerMissing = "osslsigncode is not installed (Debian package osslsigncode)";
// A pass phrase goes into its pipe whole before the signer starts: a write of up to
// PIPE_BUF bytes into an empty pipe neither blocks nor splits.
constexpr std::size_t kMostPassPhrase = 4096;
// The descriptor on which the signer reads the pass phrase.
constexpr int kPassDescriptor = 3;
// What is kept of a signer's output: its last lines say why it failed.
constexpr std::size_t kKeptOutput = 64 * 1024;

std::string PathList() {
    if (const char* path = std::getenv("PATH")) return path;
    char fallback[256] = "/usr/bin:/bin";
    ::confstr(_CS_PATH, fallback, sizeof fallback);
    return fallback;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file's first `most` bytes; false when it cannot be opened or read.
bool ReadHead(const std::string& path, std::size_t most, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.assign(most, '\0');
    std::size_t got = 0;
    bool ok = true;
    while (got < most) {
        const ssize_t n = ::read(fd, bytes.data() + got, most - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return ok;
}

std::string ReadWhole(const std::string& path) {
    struct stat st {};
    std::string bytes;
    if (::stat(path.c_str(), &st) != 0 || !ReadHead(path, static_cast<std::size_t>(st.st_size), bytes))
        throw ESigning("cannot read " + path + ": " + std::strerror(errno));
    return bytes;
}

// A certificate, key or PKCS#12 file: a regular file that opens for reading.
bool Readable(const std::string& path) {
    std::string head;
    return IsRegularFile(path) && ReadHead(path, 1, head);
}

const char* PassFile() {
    const char* file = std::getenv("KIRV_SIGN_PASS_FILE");
    return file != nullptr && *file != '\0' ? file : nullptr;
}

std::string PassFileName(const std::string& file) { return file + " (KIRV_SIGN_PASS_FILE)"; }

struct TPassPhrase {
    bool given = false;
    std::string phrase;
};

// The pass phrase, from KIRV_SIGN_PASS_FILE or else KIRV_SIGN_PASS (an empty one gives
// none). A pass phrase file that is no regular file (a pipe, /dev/fd/N) gives its phrase
// once: it is kept for the process's later signings.
TPassPhrase PassPhrase() {
    TPassPhrase pass;
    if (const char* file = PassFile()) {
        static std::mutex guard;
        static std::map<std::string, std::string> kept;
        const std::lock_guard<std::mutex> lock(guard);
        pass.given = true;
        if (const auto found = kept.find(file); found != kept.end()) {
            pass.phrase = found->second;
            return pass;
        }
        struct stat st {};
        if (::stat(file, &st) != 0 || S_ISDIR(st.st_mode) || !ReadHead(file, kMostPassPhrase + 1, pass.phrase))
            throw ESigning("cannot read the pass phrase file " + PassFileName(file));
        if (pass.phrase.size() > kMostPassPhrase)
            throw ESigning("the pass phrase file " + PassFileName(file) + " holds more than 4096 bytes");
        if (pass.phrase.empty()) throw ESigning("the pass phrase file " + PassFileName(file) + " is empty");
        if (!S_ISREG(st.st_mode)) kept[file] = pass.phrase;
        return pass;
    }
    if (const char* phrase = std::getenv("KIRV_SIGN_PASS"); phrase != nullptr && *phrase != '\0') {
        pass.phrase = phrase;
        if (pass.phrase.size() > kMostPassPhrase)
            throw ESigning("the pass phrase in KIRV_SIGN_PASS is longer than 4096 bytes");
        pass.given = true;
    }
    return pass;
}

// A descriptor of this process's own, never one of the first ten (which a child's
// standard streams and the pass phrase's descriptor take).
int Lifted(int fd) {
    if (fd < 0 || fd >= 10) return fd;
    const int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return lifted;
}

struct TPipe {
    int read = -1, write = -1;
    TPipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw ESigning(std::string("cannot make a pipe: ") + std::strerror(errno));
        read = Lifted(fds[0]);
        write = Lifted(fds[1]);
        if (read < 0 || write < 0) {
            CloseRead();
            CloseWrite();
            throw ESigning(std::string("cannot make a pipe: ") + std::strerror(errno));
        }
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
    ~TPipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void CloseWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

struct TRun {
    bool started = false;
    int startError = 0;
    bool exited = false;
    int status = 0;  // the exit status, or the signal that ended it
    std::string output;
};

// The signals that end the tool, held back while a child is started and named to the
// handlers, so that none comes between and leaves the child running.
class THeldSignals {
public:
    THeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &old_);
    }
    THeldSignals(const THeldSignals&) = delete;
    THeldSignals& operator=(const THeldSignals&) = delete;
    ~THeldSignals() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

// Runs `program` (a path) with `arguments` and this process's environment without
// KIRV_SIGN_PASS, its standard output and errors gathered; with `pass`, the pass phrase
// on descriptor 3. Standard input stays this process's, for a signer that asks on the
// terminal.
TRun Run(const std::string& program, const std::vector<std::string>& arguments, const TPassPhrase& pass) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "KIRV_SIGN_PASS=", 15) != 0) envp.push_back(*variable);
    envp.push_back(nullptr);

    TPipe output;
    std::unique_ptr<TPipe> phrase;
    if (pass.given) {
        phrase = std::make_unique<TPipe>();
        const char* from = pass.phrase.data();
        std::size_t left = pass.phrase.size();
        while (left > 0) {
            const ssize_t n = ::write(phrase->write, from, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw ESigning(std::string("cannot hand over the pass phrase: ") + std::strerror(errno));
            from += n;
            left -= static_cast<std::size_t>(n);
        }
        phrase->CloseWrite();
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output.write, 1);
    posix_spawn_file_actions_adddup2(&actions, output.write, 2);
    if (phrase) posix_spawn_file_actions_adddup2(&actions, phrase->read, kPassDescriptor);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Nothing else of this process's reaches the child (a pass phrase file's /dev/fd/N).
    posix_spawn_file_actions_addclosefrom_np(&actions, phrase ? kPassDescriptor + 1 : 3);
#endif
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    TRun run;
    pid_t pid = 0;
    {
        const THeldSignals held;
        run.startError = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
        if (run.startError == 0) interrupt::WatchChild(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    output.CloseWrite();
    phrase.reset();
    if (run.startError != 0) return run;
    run.started = true;

    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(output.read, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
        if (run.output.size() > 2 * kKeptOutput) run.output.erase(0, run.output.size() - kKeptOutput);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    interrupt::WatchChild(0);
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return run;
}

// The file beside the one signed, removed unless it was renamed into place.
class TBeside {
public:
    explicit TBeside(const std::string& path) : path_(Name(path)), watch_(path_) {}
    TBeside(const TBeside&) = delete;
    TBeside& operator=(const TBeside&) = delete;
    ~TBeside() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    const std::string& Path() const { return path_; }
    void Placed() { path_.clear(); }

private:
    static std::string Name(const std::string& path) {
        char bits[32];
        std::snprintf(bits, sizeof bits, "%016" PRIx64, platform::RandomBits());
        return path + ".sign" + bits + ".tmp";
    }
    std::string path_;
    platform::TRemovedOnInterrupt watch_;
};

// A copy of `from` at `to`, a new file with the mode `mode`.
void Copy(const std::string& from, const std::string& to, mode_t mode) {
    const std::string bytes = ReadWhole(from);
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    const int error = errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) ok = false;
    if (!ok) throw ESigning("cannot write " + to + ": " + std::strerror(error != 0 ? error : errno));
}

std::string Described(const TRun& run) {
    if (!run.exited) {
        const char* name = ::strsignal(run.status);
        return "was ended by signal " + std::to_string(run.status) + (name ? std::string(" (") + name + ")" : "");
    }
    return "failed (exit status " + std::to_string(run.status) + ")";
}

void CheckReadable(const std::string& path, const char* what) {
    if (!Readable(path)) throw ESigning(std::string("cannot read the ") + what + " " + path);
}

void CheckNotPkcs12(const std::string& path) {
    std::string head;
    if (ReadHead(path, 16, head) && signing::IsPkcs12(head))
        throw ESigning(path + " is a PKCS#12 file: give it with --pkcs12");
}

}  // namespace

namespace signing {

std::string FindProgram(const std::string& program, const std::string& path) {
    const auto runnable = [](const std::string& file) {
        return IsRegularFile(file) && ::access(file.c_str(), X_OK) == 0;
    };
    if (program.find('/') != std::string::npos) return runnable(program) ? program : std::string();
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = path.substr(start, end - start);
        start = end + 1;
        // An empty or relative entry names the current folder or one below it: never searched.
        if (folder.empty() || folder[0] != '/') continue;
        const std::string file = folder + (folder.back() == '/' ? "" : "/") + program;
        if (runnable(file)) return file;
    }
    return std::string();
}

}  // namespace signing

void CheckSigning(const TSigning& signing) {
    switch (signing.kind) {
    case TSigning::TKind::None:
        return;
    case TSigning::TKind::CertAndKey:
        CheckReadable(signing.certificate, "certificate");
        CheckReadable(signing.key, "key");
        CheckNotPkcs12(signing.key);
        CheckNotPkcs12(signing.certificate);
        break;
    case TSigning::TKind::Pkcs12:
        CheckReadable(signing.pkcs12, "PKCS#12 file");
        break;
    case TSigning::TKind::Command: {
        const std::string program = signing::SplitCommand(signing.command).front();
        if (signing::FindProgram(program, PathList()).empty())
            throw ESigning(program.find('/') != std::string::npos
                               ? "--sign-command: cannot run " + program
                               : "--sign-command: " + program + " is not found in PATH (absolute folders only)");
        return;
    }
    }
    if (const char* file = PassFile()) {
        struct stat st {};
        if (::stat(file, &st) != 0 || S_ISDIR(st.st_mode) || ::access(file, R_OK) != 0)
            throw ESigning("cannot read the pass phrase file " + PassFileName(file));
    }
    if (signing::FindProgram(kSigner, PathList()).empty()) throw ESigning(kSignerMissing);
}

void SignFile(const TSigning& signing, const std::string& path) {
    if (signing.kind == TSigning::TKind::None) return;
    CheckSigning(signing);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw ESigning("signing " + path + ": no such file");
    const mode_t mode = st.st_mode & 07777;

    TBeside beside(path);
    if (signing.kind == TSigning::TKind::Command) {
        const std::vector<std::string> words = signing::SplitCommand(signing.command);
        const std::string program = signing::FindProgram(words.front(), PathList());
        if (program.empty()) throw ESigning("--sign-command: " + words.front() + " is not found in PATH");
        // The command signs a copy in place; the file itself is replaced only once it succeeded.
        Copy(path, beside.Path(), mode);
        std::vector<std::string> arguments(words.begin() + 1, words.end());
        arguments.push_back(beside.Path());
        const TRun run = Run(program, arguments, TPassPhrase{});
        if (!run.started)
            throw ESigning("signing " + path + ": cannot run " + program + ": " + std::strerror(run.startError));
        if (!run.exited || run.status != 0) {
            const std::string line = signing::LastMeaningfulLine(run.output);
            throw ESigning("signing " + path + ": " + words.front() + " " + Described(run) +
                           (line.empty() ? std::string() : ": " + line));
        }
        if (ReadWhole(beside.Path()) == ReadWhole(path))
            throw ESigning("signing " + path + ": " + words.front() + " left the file as it was");
    } else {
        const TPassPhrase pass = PassPhrase();
        const char* timestamp = std::getenv("KIRV_SIGN_TIMESTAMP");
        const std::string stamp = timestamp != nullptr ? timestamp : "";
        const std::string passFile = pass.given ? "/dev/fd/" + std::to_string(kPassDescriptor) : std::string();
        const std::string program = signing::FindProgram(kSigner, PathList());
        const TRun run = Run(program, signing::SignerArguments(signing, path, beside.Path(), passFile, stamp), pass);
        if (!run.started)
            throw ESigning("signing " + path + ": cannot run " + program + ": " + std::strerror(run.startError));
        if (!run.exited) throw ESigning("signing " + path + ": osslsigncode " + Described(run));
        struct stat signed_ {};
        if (run.status != 0 || ::stat(beside.Path().c_str(), &signed_) != 0 || signed_.st_size == 0) {
            signing::TSignerRun what;
            what.file = path;
            const bool pkcs12 = signing.kind == TSigning::TKind::Pkcs12;
            what.certificate = pkcs12 ? signing.pkcs12 : signing.certificate;
            what.key = pkcs12 ? signing.pkcs12 : signing.key;
            what.pkcs12 = pkcs12;
            what.passPhraseGiven = pass.given;
            std::string head;
            what.keyIsPkcs12 = ReadHead(what.key, 16, head) && signing::IsPkcs12(head);
            what.timestamp = stamp;
            what.exitStatus = run.status;
            if (run.status == 0) throw ESigning("signing " + path + ": osslsigncode wrote no signed file");
            throw ESigning(signing::SignerFailure(what, run.output));
        }
    }
    // The signer made the file anew (a command may have renamed its own over the copy).
    if (::chmod(beside.Path().c_str(), mode) != 0)
        throw ESigning("signing " + path + ": cannot set the signed file's mode: " + std::strerror(errno));
    if (signing.checkSigned) signing.checkSigned(ReadWhole(path), ReadWhole(beside.Path()));
    std::string reason;
    if (!platform::RenameOver(beside.Path(), path, reason))
        throw ESigning("signing " + path + ": cannot put the signed file in its place: " + reason);
    beside.Placed();
}

}  // namespace kirv
