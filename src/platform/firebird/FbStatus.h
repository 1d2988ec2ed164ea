#pragma once
#include "platform/firebird/FbError.h"

#include <firebird/Interface.h>

class FbClient;
class FbConnection;
class FbTextCodec;

// A status object of the client for one or more calls; check() turns a
// failure into FbError. Made for a connection, it also watches the calls on
// it: past the connection's time limit the watchdog cuts the link, and the
// error then says why.
class FbStatus {
public:
    explicit FbStatus(const FbClient& client);
    explicit FbStatus(const FbConnection& watched);
    ~FbStatus();
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;

    Firebird::CheckStatusWrapper* get() { return &wrapper_; }

    // The next call waits afresh (one fetch of many): the limit is for
    // silence, not for the sum of the calls.
    void watchAgain();

    bool failed() const;
    FbError error(const FbTextCodec& codec) const;
    // Throws the error of the last failed call, if any.
    void check(const FbTextCodec& codec) const;

private:
    const FbClient& client_;
    const FbConnection* watched_ = nullptr;
    Firebird::IStatus* status_;
    Firebird::CheckStatusWrapper wrapper_;
};
