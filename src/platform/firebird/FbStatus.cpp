/*
 * Holds one client status object for the scope of one or more calls and disposes it on
 * destruction. Callers pass get() to client calls, then use failed() or check(). When made for a
 * connection, its lifetime is bracketed by the watchdog's callStarting and callFinished, and
 * error() puts the watchdog's reason for a cut first.
 */
#include "platform/firebird/FbStatus.h"

#include "platform/firebird/FbClient.h"
#include "platform/firebird/FbConnection.h"
#include "platform/firebird/FbTextCodec.h"
#include "platform/firebird/FbWatchdog.h"

FbStatus::FbStatus(const FbClient& client)
    : client_(client)
    , status_(client.master()->getStatus())
    , wrapper_(status_)
{
}

FbStatus::FbStatus(const FbConnection& watched)
    : FbStatus(watched.client())
{
    watched_ = &watched;
    // The watch starts here, so every call made through this status counts toward one silence
    // limit until destruction or watchAgain().
    FbWatchdog::callStarting(watched_, watched_->silenceLimit());
}

FbStatus::~FbStatus()
{
    if (watched_)
        FbWatchdog::callFinished(watched_);
    status_->dispose();
}

void FbStatus::watchAgain()
{
    if (!watched_)
        return;
    // Finishing and starting again lets the depth fall to zero when no other call on the
    // connection is open, so the deadline is set afresh; a bare callStarting would only nest and
    // keep the old deadline.
    FbWatchdog::callFinished(watched_);
    FbWatchdog::callStarting(watched_, watched_->silenceLimit());
}

bool FbStatus::failed() const
{
    return (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

FbError FbStatus::error(const FbTextCodec& codec) const
{
    const std::intptr_t* errors = wrapper_.getErrors();
    QStringList lines;
    // When the watchdog cut this connection, its reason comes ahead of the client's
    // lost-connection text.
    if (watched_) {
        const QString cut = FbWatchdog::cutText(FbWatchdog::cutReason(watched_), watched_->silenceLimit());
        if (!cut.isEmpty())
            lines.append(cut);
    }
    for (const QByteArray& line : client_.interpret(errors))
        lines.append(codec.decode(line));
    // Only a vector that begins with isc_arg_gds has a GDS code in its second slot; otherwise 0 is
    // reported.
    const std::intptr_t gdsCode = errors[0] == isc_arg_gds ? errors[1] : 0;
    return FbError(FbError::joinLines(lines), client_.sqlCode(errors), gdsCode, client_.sqlState(errors));
}

void FbStatus::check(const FbTextCodec& codec) const
{
    if (failed())
        throw error(codec);
}
