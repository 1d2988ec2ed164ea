/*
 * Throws and classifies the silent abort, runs command handlers under a guard that turns other
 * exceptions into an error box, and keeps the process-wide termination flags that
 * requestTermination sets and clearTerminationRequest resets.
 */
#include "platform/SilentAbort.h"

#include "platform/ui/Ui.h"

#include <QCoreApplication>

namespace {
std::function<QString(const QString&)>& guardFilter()
{
    static std::function<QString(const QString&)> filter;
    return filter;
}

bool& terminationFlag()
{
    static bool flag = false;
    return flag;
}

bool& terminationErrorFlag()
{
    static bool flag = false;
    return flag;
}
}

void Abort()
{
    throw SilentAbort();
}

void Abort(const QString& reportedError)
{
    throw SilentAbort(reportedError);
}

QString errorText(const std::exception& error)
{
    // A silent abort without reported text falls through to what(), "Operation aborted".
    if (const auto* abort = dynamic_cast<const SilentAbort*>(&error); abort && !abort->reportedError().isEmpty())
        return abort->reportedError();
    return QString::fromUtf8(error.what());
}


void setGuardMessageFilter(std::function<QString(const QString&)> filter)
{
    guardFilter() = std::move(filter);
}

bool runGuarded(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        // When a filter is set, it rewrites the text shown; a thrown value not derived from
        // std::exception is not caught here.
        ui().error(guardFilter() ? guardFilter()(text) : text);
    }
    return false;
}

void requestTermination(bool afterError)
{
    terminationFlag() = true;
    // Once an error end has been recorded, a later request without one keeps it.
    terminationErrorFlag() = terminationErrorFlag() || afterError;
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

bool terminationRequested()
{
    return terminationFlag();
}

bool terminationAfterError()
{
    return terminationErrorFlag();
}

void clearTerminationRequest()
{
    terminationFlag() = false;
    terminationErrorFlag() = false;
}
