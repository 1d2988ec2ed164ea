// The time limit of a connection: a silent server's link is cut, and only
// that one, whatever connections the process holds besides it.
#include "FbTestDatabase.h"
#include "LoopbackProxy.h"
#include "platform/firebird/FbQuery.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

namespace {
constexpr int kLimitSeconds = 1;

int countRows(FbConnection& connection)
{
    FbQuery query(connection);
    query.setSql(QStringLiteral("select count(*) from rdb$database"));
    query.open();
    return query.value(0).toInt();
}

// The connection fails with the limit's explanation first.
void expectCutForSilence(const std::function<void()>& call)
{
    try {
        call();
        ADD_FAILURE() << "the silent server's call came back";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("\rO servidor não respondeu em 1 s ([Firebird] TempoLimite)")))
            << e.text().toStdString();
    }
}
}

TEST(FbWatchdog, SilentServerIsCutAloneDuringAttachOrACall)
{
    PELSTROM_REQUIRE_FIREBIRD();
    const FbTestDatabase database;
    const FbTestServer server = database.server();
    for (const bool answersFirst : {true, false}) {
        SCOPED_TRACE(answersFirst ? "silent after connecting" : "silent from the start");
        LoopbackProxy proxy(server.port.toInt(), LoopbackProxy::Cut::Reset,
            answersFirst ? LoopbackProxy::Mode::Relay : LoopbackProxy::Mode::NeverAnswer);
        FbConnection before, silent, after;
        for (FbConnection* connection : {&before, &silent, &after})
            database.configure(*connection);
        silent.setServer(QStringLiteral("127.0.0.1/%1").arg(proxy.port()));
        silent.setSilenceLimit(kLimitSeconds);
        before.connect();

        if (answersFirst) {
            silent.connect();
            after.connect();
            proxy.freeze();
            expectCutForSilence([&silent] { countRows(silent); });
        } else {
            expectCutForSilence([&silent] { silent.connect(); });
            after.connect();
        }
        silent.disconnect();
        EXPECT_FALSE(silent.connected());
        EXPECT_EQ(countRows(before), 1);
        EXPECT_EQ(countRows(after), 1);
    }
}

// Attaches of several threads run at once: one waiting for a silent server
// holds up no other. The silent one is ended by cutting its relay once the
// healthy one is through.
TEST(FbWatchdog, AnAttachWaitingOnASilentServerHoldsUpNoOtherThread)
{
    PELSTROM_REQUIRE_FIREBIRD();
    const FbTestDatabase database;
    LoopbackProxy proxy(database.server().port.toInt(), LoopbackProxy::Cut::Reset, LoopbackProxy::Mode::NeverAnswer);
    FbConnection silent, healthy;
    database.configure(silent);
    database.configure(healthy);
    silent.setServer(QStringLiteral("127.0.0.1/%1").arg(proxy.port()));
    std::atomic<bool> silentReturned{false};
    std::thread waiting([&] {
        EXPECT_THROW(silent.connect(), FbError);
        silentReturned = true;
    });
    for (int tries = 0; proxy.accepted() == 0 && tries < 500; ++tries)
        QThread::msleep(10);
    EXPECT_EQ(proxy.accepted(), 1) << "the silent attach never reached the relay";
    healthy.connect();
    EXPECT_FALSE(silentReturned) << "the attach waited for another thread's attach";
    proxy.cut();
    waiting.join();
    EXPECT_EQ(countRows(healthy), 1);
}
