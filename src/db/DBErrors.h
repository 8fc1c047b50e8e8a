#pragma once
// Errors of the access layer that callers tell apart from a plain failure.
#include "base/Exception.h"

// A read that can not go on: the connection broke (or timed out) or the server ended the
// cursor. Rows read before it are valid; no further row comes from this cursor, so a
// caller stops reading instead of counting the error against a row and asking again.
class EDBFatalReadError : public Exception {
public:
    using Exception::Exception;
};
