#pragma once
// Failures are exceptions that carry their message text; handlers log or show it.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// An error of the file system or of a stream (the I/O errors of the program).
class EInOutError : public Exception {
public:
    EInOutError(const std::string& message, int errorCode = 0) : Exception(message), ErrorCode(errorCode) {}
    int ErrorCode;
};
