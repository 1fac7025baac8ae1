// The run-time's exception classes. Every failure in the system is an exception that
// carries a fixed message text; each class owns its text, written once, here or in the
// header of the module that raises it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace runtime {

// Base of every exception of the system: a message and nothing else.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    explicit Exception(const char* message);
    // A message that names a value: the text before it, the value, the text after it (and
    // a reason after that).
    Exception(const char* before, const std::string& value, const char* after);
    Exception(const char* before, const std::string& value, const char* after, const std::string& reason);
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A stream delivered fewer bytes than a read that must be complete asked for.
class EReadError : public Exception {
public:
    EReadError() : Exception("Stream read error") {}
};

// A stream took fewer bytes than a write that must be complete gave it.
class EWriteError : public Exception {
public:
    EWriteError() : Exception("Stream write error") {}
};

// A file could not be created.
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& path) : Exception("Cannot create file \"", path, "\"") {}
};

// A file could not be opened.
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& path) : Exception("Cannot open file \"", path, "\"") {}
};

// A resource of the expected type and name is not in the module.
class EResNotFound : public Exception {
public:
    explicit EResNotFound(const std::string& name) : Exception("Resource ", name, " not found") {}
};

// A platform file operation failed; the code is the platform's error number
// (Windows numbering: 2 file not found, 3 path not found, 5 access denied, ...).
class EInOutError : public Exception {
public:
    explicit EInOutError(std::uint32_t code) : Exception(MessageFor(code)), code_(code) {}
    std::uint32_t ErrorCode() const noexcept { return code_; }

    // The message of that error number (the reason that other messages end with).
    static std::string MessageFor(std::uint32_t code);

private:
    std::uint32_t code_;
};

}  // namespace runtime

namespace runtime {

// A work area or buffer could not be obtained.
class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
};

}  // namespace runtime
