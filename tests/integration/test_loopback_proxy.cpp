#include "HttpEchoServer.h"
#include "LoopbackProxy.h"
#include "platform/SilentAbort.h"
#include "platform/net/HttpClient.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

// The relay itself, with an HTTP page behind it: what a client meets through it.
namespace {
QString through(const LoopbackProxy& proxy)
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(proxy.port());
}

// errno of a plain connect to the port; 0 when it connected.
int connectError(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const int error = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

bool answers(const LoopbackProxy& proxy)
{
    try {
        return httpGet(through(proxy), 1) == "200.1.2.3";
    } catch (const PelstromError&) {
        return false;
    }
}
}

TEST(LoopbackProxy, RelaysFreezesThawsAndCuts)
{
    HttpEchoServer page("200.1.2.3");
    LoopbackProxy proxy(page.port());
    EXPECT_TRUE(answers(proxy));
    proxy.freeze();
    EXPECT_FALSE(answers(proxy)) << "a frozen relay lets nothing through";
    proxy.thaw();
    EXPECT_TRUE(answers(proxy));
    proxy.cut();
    EXPECT_FALSE(answers(proxy));
}

TEST(LoopbackProxy, NeverAnsweringServerHoldsTheConnection)
{
    HttpEchoServer page("200.1.2.3");
    LoopbackProxy proxy(page.port(), LoopbackProxy::Cut::Reset, LoopbackProxy::Mode::NeverAnswer);
    try {
        httpGet(through(proxy), 1);
        ADD_FAILURE() << "an answer came";
    } catch (const PelstromError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("não chegou inteira em 1 s"))) << e.text().toStdString();
    }
}

// A program started by the test while the relay listens (the program under
// test) must not keep its port open: a connect after the cut would then wait
// for an accept that never comes, instead of being refused.
TEST(LoopbackProxy, CutPortIsRefusedEvenWithAChildProcessAlive)
{
    HttpEchoServer page("200.1.2.3");
    LoopbackProxy proxy(page.port());
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted());
    proxy.cut();
    EXPECT_EQ(connectError(proxy.port()), ECONNREFUSED);
    child.kill();
    child.waitForFinished();
}
