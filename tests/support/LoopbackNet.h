#pragma once
#include <QString>

// Loopback addresses for connection failures that never leave the machine.

// A loopback port where nothing listens (bound and released at once).
int unusedLoopbackPort();
// The same, below 32768: the connection list keeps ports in a 16-bit field.
quint16 closedPort();
// A host name the resolver rejects on this machine (a label over 63
// characters), so no lookup leaves the loopback.
QString unknownHost();
