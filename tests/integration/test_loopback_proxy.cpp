#include "HttpEchoServer.h"
#include "LoopbackProxy.h"
#include "platform/SilentAbort.h"
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

// The relay itself, with an HTTP page behind it: what a client meets through it.
namespace {
QString through(const LoopbackProxy& proxy)
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(proxy.port());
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
