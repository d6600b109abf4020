#pragma once
// The error kinds that handlers raise. Each carries its message as what(); the
// application's error box shows it with a full stop appended. EAbort is the silent kind:
// it ends the handler and shows nothing.

#include <stdexcept>
#include <string>

namespace quavera {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// A floating-point result that does not fit its target.
class EInvalidOp : public Exception {
public:
    EInvalidOp() : Exception("Invalid floating point operation") {}
};

// Text that should hold a whole number and does not.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

} // namespace quavera
