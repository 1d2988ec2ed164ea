#pragma once
#include <QString>
#include <QStringList>

// Copy of aTrue when cond holds, of aFalse otherwise; both already evaluated.
template <class T>
T ifthen(bool cond, const T& aTrue, const T& aFalse)
{
    return cond ? aTrue : aFalse;
}

// Texts built piece by piece mix QString and literals of different lengths,
// which the template cannot deduce.
inline QString ifthen(bool cond, const QString& aTrue, const QString& aFalse)
{
    return cond ? aTrue : aFalse;
}

// Runs program with arguments (no shell in between), in the current folder,
// and waits for its end without a bound. Answers its exit code; 128 + the
// signal number when a signal ended it; -1 when it cannot be started.
int WinExecAndWait32(const QString& program, const QStringList& arguments = {});

// The machine's public IPv4 address: the first dotted quad in the body of the
// echo page [Internet] IpEcho, or "0.0.0.0" when the body holds none. A failed
// request (also an HTTP error status, a body over 4 KB or no whole answer
// within 15 s) raises PelstromError with the HTTP client's text.
QString WinIpInternet();

// Hardware address of the first non-loopback network interface that has one,
// as "0A-1B-2C-3D-4E-5F"; empty when there is none.
QString WinMacAddress();
