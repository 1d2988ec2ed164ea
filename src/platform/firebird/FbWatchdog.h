#pragma once
#include <QString>

// The client library waits for a server without any time limit once it is
// connected. The watchdog knows the sockets of each attachment and shuts them
// down when a call waited past its limit, or at once when the run is stopped
// by a signal: the client then fails the waiting call as a lost connection,
// and the server rolls back the attachment's open work.
//
// An attachment is known by the address of its owner (the connection). The
// program's own connect() tells it which sockets a thread connects while it
// attaches, so attaches of several threads may run at once.
namespace FbWatchdog {

enum class CutReason { None, Silent, Stopped };

// Around one attach, on the attaching thread; every socket that thread
// connects meanwhile is the attachment's.
void attachStarting(const void* owner, int limitSeconds);
void attachFinished(const void* owner, bool attached);
// The attachment ended; its sockets are forgotten.
void detached(const void* owner);

// Around one call that may wait for the server; calls may nest.
void callStarting(const void* owner, int limitSeconds);
void callFinished(const void* owner);

// Why the owner's sockets were shut down, if they were.
CutReason cutReason(const void* owner);
// The line that explains a cut to whoever reads the client's error.
QString cutText(CutReason reason, int limitSeconds);

// Async-signal-safe: ends every attachment's waiting now and refuses new
// attaches. Left alone, the process ends by itself a few seconds later with
// exit code 1 and stopLine() on standard error.
void stop(int signalNumber) noexcept;
bool stopped();
QString stopLine();
// Makes sure the watching thread runs (so that stop() is heard).
void start();

}
