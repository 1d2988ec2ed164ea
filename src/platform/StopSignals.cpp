/*
 * Starts the watchdog and routes SIGTERM and SIGINT to FbWatchdog::stop; SA_RESTART resumes
 * interrupted system calls instead of failing them.
 */
#include "platform/StopSignals.h"

#include "platform/firebird/FbWatchdog.h"

#include <csignal>

namespace {
extern "C" void onStopSignal(int signalNumber)
{
    FbWatchdog::stop(signalNumber);
}
}

void installStopSignals()
{
    FbWatchdog::start();
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
