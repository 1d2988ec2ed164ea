/*
 * Checks how the command line becomes the program's global options: automatic run, show, help,
 * script address, status and JSON. Each read starts from the defaults and sets the globals.
 * optionsRead turns those globals into one text in a fixed order, so each case compares a single
 * string. readOptions supplies a program path as argument 0, because the list overload takes the
 * full argument list. The last test uses the overload that reads the running application's
 * arguments.
 */
#include "app/bibliotecaParamDoExe.h"
#include "TestSupport.h"

#include <QCoreApplication>

namespace {
// The four options as one text, e.g. "A SHOW ? IpScript=10.0.0.5"; empty when none is set.
QString optionsRead()
{
    // The order here is fixed, not the order typed, so "a show ?" reads back as "A SHOW ?".
    QStringList set;
    if (pParamAuto)
        set << QStringLiteral("A");
    if (pParamShow)
        set << QStringLiteral("SHOW");
    if (pParamHelp)
        set << QStringLiteral("?");
    if (!pIpScript.isEmpty())
        set << QStringLiteral("IpScript=") + pIpScript;
    if (pParamStatus)
        set << QStringLiteral("STATUS");
    if (pParamJson)
        set << QStringLiteral("JSON");
    return set.join(QLatin1Char(' '));
}

QString readOptions(const QStringList& options)
{
    // Every read must succeed, including ones with unknown or malformed arguments.
    EXPECT_TRUE(ParamDoExe_LeParamStr(QStringList { QStringLiteral("/opt/pelstrom/pelstrom") } + options));
    return optionsRead();
}
}

TEST(ParamDoExe_LeParamStr, CommandLineCases)
{
    struct Case {
        QStringList options;
        const char* expected;
    };
    const QString ip = QStringLiteral("IpScript:10.0.0.5");
    const QString x = QStringLiteral("x");
    // Keywords match whole arguments in any case. Prefixes such as - or /, trailing spaces and '='
    // are not accepted. With four fillers, the fifth argument SHOW counts and the sixth, A, does
    // not. A later IpScript replaces an earlier one, and an empty address leaves none.
    const QList<Case> cases = {
        { {}, "" },
        { { QStringLiteral("A") }, "A" },
        { { QStringLiteral("A"), QStringLiteral("SHOW") }, "A SHOW" },
        { { QStringLiteral("SHOW") }, "SHOW" },
        { { QStringLiteral("?") }, "?" },
        { { QStringLiteral("a"), QStringLiteral("show"), QStringLiteral("?") }, "A SHOW ?" },
        { { QStringLiteral("Show") }, "SHOW" },
        // The address keeps the case it was typed in.
        { { QStringLiteral("ipscript:Srv-Script.Local:3050") }, "IpScript=Srv-Script.Local:3050" },
        { { ip }, "IpScript=10.0.0.5" },
        { { ip, QStringLiteral("IPSCRIPT:10.0.0.9") }, "IpScript=10.0.0.9" },
        { { ip, QStringLiteral("IpScript:") }, "" },
        // Only arguments 1 to 5 are examined.
        { { x, x, x, x, QStringLiteral("SHOW"), QStringLiteral("A") }, "SHOW" },
        { { x, x, x, x, QStringLiteral("A") }, "A" },
        { { QStringLiteral("AUTO"), QStringLiteral("B"), QString(), QStringLiteral("A ") }, "" },
        { { QStringLiteral("-A"), QStringLiteral("/SHOW"), QStringLiteral("-?"), QStringLiteral("/IpScript:1.2.3.4") }, "" },
        { { QStringLiteral("IpScript"), QStringLiteral("IpScript=1.2.3.4") }, "" },
        { { QStringLiteral("status") }, "STATUS" },
        { { QStringLiteral("STATUS"), QStringLiteral("Json") }, "STATUS JSON" },
        { { x, x, x, x, QStringLiteral("STATUS"), QStringLiteral("JSON") }, "STATUS" },
        { { QStringLiteral("STATUS:"), QStringLiteral("-JSON") }, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(readOptions(c.options), QString::fromUtf8(c.expected)) << c.options.join(QLatin1Char(' ')).toStdString();
}

TEST(ParamDoExe_LeParamStr, EachReadStartsFromTheInitialValues)
{
    // After a read that set five options, an empty command line must clear them all.
    readOptions({ QStringLiteral("A"), QStringLiteral("SHOW"), QStringLiteral("?"), QStringLiteral("IpScript:1.1.1.1"),
        QStringLiteral("STATUS") });
    EXPECT_EQ(readOptions({}), QString());
}

TEST(ParamDoExe_LeParamStr, ReadsTheApplicationArguments)
{
    char program[] = "pelstrom";
    char automatic[] = "a";
    char ipScript[] = "IPSCRIPT:Host";
    char* argv[] = { program, automatic, ipScript, nullptr };
    // argc is 3, so the terminating null is not counted. QCoreApplication keeps a reference to
    // argc, and both live to the end of the test.
    int argc = 3;
    QCoreApplication application(argc, argv);
    EXPECT_TRUE(ParamDoExe_LeParamStr());
    EXPECT_EQ(optionsRead(), QStringLiteral("A IpScript=Host"));
}
