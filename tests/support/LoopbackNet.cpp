#include "LoopbackNet.h"

#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

int unusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A host name the resolver rejects on this machine (a label over 63
// characters), so no lookup leaves the loopback.
QString unknownHost()
{
    return QString(70, QLatin1Char('x')) + QStringLiteral(".invalid");
}

quint16 closedPort()
{
    // Below the kernel's ephemeral range: the connection list keeps ports in
    // a 16-bit signed field. Bound and released, so nothing listens there.
    const quint16 start = quint16(QRandomGenerator::global()->bounded(20000, 32000));
    for (quint16 port = start; port < 32700; ++port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            break;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    throw std::runtime_error("no free loopback port");
}
