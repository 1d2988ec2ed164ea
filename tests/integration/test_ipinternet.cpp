/*
 * Checks that WinIpInternet returns the first dotted quad on the page named by [Internet] IpEcho,
 * and that httpGet raises PelstromError on a closed port, an HTTP error status, a stall, a
 * non-HTTP scheme or a body over its cap. Each test serves a fixed body from a local
 * HttpEchoServer. IpEchoSetting writes a settings file naming that server's URL. Its destructor
 * reloads settings, so later tests read the normal settings again.
 */
#include "lib/bibliotecaWindows.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/net/HttpClient.h"
#include "HttpEchoServer.h"
#include "TestSupport.h"

#include <QFile>

namespace {
// Points [Internet] IpEcho at url for the test's lifetime.
class IpEchoSetting {
public:
    // Runs after m_folder is built, so the temporary folder already exists when the settings file
    // is written into it.
    explicit IpEchoSetting(const QString& url)
    {
        useProgramSettings(m_folder.path(), "[Internet]\nIpEcho=" + url.toUtf8() + "\n");
    }
    // Put settings back when the scope ends, so the test URL does not reach later tests.
    ~IpEchoSetting() { reloadSettings(); }

private:
    QTemporaryDir m_folder;
};

// The server is declared before the setting, so the setting is destroyed first and settings are
// reloaded while the server still listens.
QString ipFromPage(const QByteArray& body)
{
    HttpEchoServer page(body);
    IpEchoSetting setting(page.url());
    return WinIpInternet();
}
}

TEST(WinIpInternet, FirstDottedQuadOfThePage)
{
    struct Case {
        QByteArray body;
        QString expected;
    };
    const QList<Case> cases = {
        { "<html><head><title>Current IP Check</title></head>"
          "<body>Current IP Address: 200.1.2.3</body></html>\r\n",
            QStringLiteral("200.1.2.3") },
        { "<html><body>no address today</body></html>", QStringLiteral("0.0.0.0") },
        { "", QStringLiteral("0.0.0.0") },
        { "first 10.0.0.1 then 192.168.0.1", QStringLiteral("10.0.0.1") },
        // No range check: the text is taken as found.
        { "IP: 300.1.1.1", QStringLiteral("300.1.1.1") },
        { "version 1.2.3.4.5", QStringLiteral("1.2.3.4") },
        { "1.2.3 is not an address", QStringLiteral("0.0.0.0") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ipFromPage(c.body), c.expected) << c.body.toStdString();
}

TEST(WinIpInternet, FailedRequestRaisesInsteadOfAnswering)
{
    HttpEchoServer page("Current IP Address: 200.1.2.3");
    IpEchoSetting setting(page.url());
    page.stop();
    EXPECT_THROW(WinIpInternet(), PelstromError);
}

TEST(WinIpInternet, HttpErrorStatusRaises)
{
    // 302 is in the list, so a redirect counts as a failure and is not followed; each message must
    // include the status number.
    for (int status : { 404, 500, 302 }) {
        HttpEchoServer page("Current IP Address: 200.1.2.3", { .status = status });
        IpEchoSetting setting(page.url());
        try {
            const QString ip = WinIpInternet();
            ADD_FAILURE() << "status " << status << " answered " << ip.toStdString();
        } catch (const PelstromError& e) {
            EXPECT_TRUE(e.text().contains(QString::number(status))) << e.text().toStdString();
        }
    }
}

TEST(HttpGet, BodyArrivesByteForByte)
{
    const char bytes[] = "line 1\r\n\0binary\xff\xfe end";
    // sizeof counts the literal's terminating NUL, so subtracting one keeps the embedded NUL and
    // the high bytes but not the terminator.
    const QByteArray body(bytes, sizeof bytes - 1);
    HttpEchoServer page(body);
    EXPECT_EQ(httpGet(page.url(), 5), body);
}

TEST(HttpGet, FailuresCarryTheClientText)
{
    HttpEchoServer page("x");
    const QString downUrl = page.url();
    page.stop();
    try {
        httpGet(downUrl, 5);
        ADD_FAILURE() << "no error for a closed port";
    } catch (const PelstromError& e) {
        EXPECT_FALSE(e.text().isEmpty());
        // "onnect" matches the client's text whether it starts with "Connect" or "connect".
        EXPECT_TRUE(e.text().contains(QStringLiteral("onnect"))) << e.text().toStdString();
    }
}

TEST(HttpGet, StalledPageEndsAtTheTimeout)
{
    // The server waits 30 s before answering, far past the 1 s limit passed to httpGet.
    HttpEchoServer page("200.1.2.3", { .delaySeconds = 30 });
    EXPECT_THROW(httpGet(page.url(), 1), PelstromError);
}

TEST(HttpGet, OnlyHttpSchemes)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("local.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("10.9.8.7");
    file.close();
    // The file exists and holds an address, so the exception comes from the scheme alone.
    EXPECT_THROW(httpGet(QStringLiteral("file://") + file.fileName(), 5), PelstromError);
}

TEST(HttpGet, BodyIsCappedAndALongerOneEndsTheTransfer)
{
    constexpr qsizetype cap = 4096;
    const QByteArray atCap(cap, 'x');
    {
        HttpEchoServer page(atCap);
        // A body of exactly cap bytes (4096) is returned whole; only cap + 1 bytes or more must
        // fail.
        EXPECT_EQ(httpGet(page.url(), 5, cap), atCap);
    }
    struct Case {
        const char* name;
        QByteArray body;
        HttpEchoServer::Options options;
    };
    const Case cases[] = {
        { "one byte over", atCap + 'x', {} },
        { "endless body", QByteArray(1000, 'y'), { .endless = true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpEchoServer page(c.body, c.options);
        try {
            // The 30 s timeout is long enough that the size cap, not the clock, ends both
            // transfers.
            const QByteArray body = httpGet(page.url(), 30, cap);
            ADD_FAILURE() << "answered " << body.size() << " bytes";
        } catch (const PelstromError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("A resposta de ") + page.url()
                + QStringLiteral(" passou de 4096 bytes"))) << e.text().toStdString();
        }
    }
}

TEST(HttpGet, DrippingPageEndsAtTheTimeout)
{
    // Each piece arrives in time, the whole never does.
    HttpEchoServer page("200.1.2.3 ", { .endless = true, .pauseSeconds = 0.2 });
    try {
        // With a 1 MiB cap and 0.2 s between pieces, about five pieces arrive in the 1 s limit, so
        // the timeout ends this transfer.
        httpGet(page.url(), 1, 1 << 20);
        ADD_FAILURE() << "no error for a page that never ends";
    } catch (const PelstromError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("A resposta de ") + page.url()
            + QStringLiteral(" não chegou inteira em 1 s"))) << e.text().toStdString();
    }
}

TEST(WinIpInternet, EndlessPageRaisesInsteadOfGrowing)
{
    HttpEchoServer page("Current IP Address: 200.1.2.3 ", { .endless = true });
    IpEchoSetting setting(page.url());
    EXPECT_THROW(WinIpInternet(), PelstromError);
}
