#pragma once
#include "platform/firebird/FbError.h"

#include <firebird/Interface.h>

class FbClient;
class FbTextCodec;

// A status object of the client for one or more calls; check() turns a
// failure into FbError.
class FbStatus {
public:
    explicit FbStatus(const FbClient& client);
    ~FbStatus();
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;

    Firebird::CheckStatusWrapper* get() { return &wrapper_; }

    bool failed() const;
    FbError error(const FbTextCodec& codec) const;
    // Throws the error of the last failed call, if any.
    void check(const FbTextCodec& codec) const;

private:
    const FbClient& client_;
    Firebird::IStatus* status_;
    Firebird::CheckStatusWrapper wrapper_;
};
