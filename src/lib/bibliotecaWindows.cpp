/*
 * Runs child programs, asks an echo page for the public IPv4 address and reads the first hardware
 * address from the interface list. Each function returns its answer directly; the helpers here
 * only parse the echo page, format the six address bytes and filter interface entries.
 */
#include "lib/bibliotecaWindows.h"

#include "platform/Settings.h"
#include "platform/net/HttpClient.h"

#include <QProcess>
#include <QRegularExpression>

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>

namespace {
constexpr int ipEchoTimeoutSeconds = 15;
// The page only has to carry one address; a few KB leave room for its markup.
constexpr qsizetype ipEchoMaxBodyBytes = 4096;
constexpr int macLength = 6;

QString firstDottedQuad(const QString& text)
{
    // Built once and reused on every call.
    static const QRegularExpression dottedQuad(QStringLiteral("\\b(?:\\d{1,3}\\.){3}\\d{1,3}\\b"));
    const QRegularExpressionMatch match = dottedQuad.match(text);
    return match.hasMatch() ? match.captured(0) : QStringLiteral("0.0.0.0");
}

QString macText(const unsigned char* bytes)
{
    QStringList parts;
    for (int i = 0; i < macLength; ++i)
        parts << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char('-'));
}

// Tunnels and dummy links report six zero bytes: that names no adapter.
const unsigned char* adapterAddress(const ifaddrs* entry)
{
    // Only packet-family entries carry a link-layer address; loopback is skipped.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK))
        return nullptr;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_halen != macLength)
        return nullptr;
    const bool allZero = std::all_of(link->sll_addr, link->sll_addr + macLength, [](unsigned char b) { return b == 0; });
    return allZero ? nullptr : link->sll_addr;
}
}

int WinExecAndWait32(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return -1;
    QProcess process;
    // Output goes where ours goes, as a console child would; nothing piles up in a pipe.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child reads nothing from our input, so it cannot stall waiting on it.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // Both waits are unbounded, so a child that never ends blocks the caller.
    if (!process.waitForStarted(-1))
        return -1;
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::CrashExit)
        return 128 + process.exitCode();
    return process.exitCode();
}

QString WinIpInternet()
{
    // A failed request raises from httpGet and is not caught here.
    const QByteArray body = httpGet(settings().ipEcho, ipEchoTimeoutSeconds, ipEchoMaxBodyBytes);
    return firstDottedQuad(QString::fromUtf8(body));
}

QString WinMacAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    QString result;
    // The loop stops at the first entry that yields an address, in the order the system lists
    // them.
    for (const ifaddrs* entry = list; entry && result.isEmpty(); entry = entry->ifa_next) {
        if (const unsigned char* bytes = adapterAddress(entry))
            result = macText(bytes);
    }
    // The list is freed on every path after a successful getifaddrs.
    freeifaddrs(list);
    return result;
}
