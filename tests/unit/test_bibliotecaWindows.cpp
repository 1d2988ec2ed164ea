/*
 * Tests three platform helpers on a Linux host. ifthen picks one of two values and turns mixed
 * literal or QString arguments into QString. WinExecAndWait32 runs a program with an argument
 * list, waits for it, and answers its exit code, or -1 when it cannot start. WinMacAddress is
 * checked against the kernel's own list of network links under /sys/class/net.
 */
#include "lib/bibliotecaWindows.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

TEST(Ifthen, ChoosesByCondition)
{
    EXPECT_EQ(ifthen(true, 1, 2), 1);
    EXPECT_EQ(ifthen(false, 1, 2), 2);
    EXPECT_EQ(ifthen(false, 0x00FF0000u, 0x000000FFu), 0x000000FFu);
    // Literals of different lengths and mixed with QString become QString.
    EXPECT_EQ(ifthen(true, "and x=1", ""), QStringLiteral("and x=1"));
    EXPECT_EQ(ifthen(false, "and x=1", ""), QString());
    EXPECT_EQ(ifthen(false, "ab", "cd"), QStringLiteral("cd"));
    const QString greeting = QStringLiteral("Bom dia");
    EXPECT_EQ(ifthen(false, greeting, "Boa tarde"), QStringLiteral("Boa tarde"));
}

TEST(WinExecAndWait32, AnswersTheExitCode)
{
    struct Case {
        const char* name;
        QString program;
        QStringList arguments;
        int expected;
    };
    const QString sh = QStringLiteral("/bin/sh");
    const QList<Case> cases = {
        { "exit 3", sh, { QStringLiteral("-c"), QStringLiteral("exit 3") }, 3 },
        { "exit 0", sh, { QStringLiteral("-c"), QStringLiteral("exit 0") }, 0 },
        { "killed by SIGKILL", sh, { QStringLiteral("-c"), QStringLiteral("kill -9 $$") }, 128 + 9 },
        // Arguments reach the program as they are: no shell splits or runs them.
        { "no shell", QStringLiteral("/usr/bin/test"),
            { QStringLiteral("a b;exit 1"), QStringLiteral("="), QStringLiteral("a b;exit 1") }, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinExecAndWait32(c.program, c.arguments), c.expected) << c.name;
}

TEST(WinExecAndWait32, CannotStartGivesMinusOne)
{
    QTemporaryDir dir;
    const QString notExecutable = dir.filePath(QStringLiteral("plain.txt"));
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("exit 0\n");
    file.close();
    // None of these can start: a missing path, an empty name, a written file without execute
    // permission, and a directory.
    for (const QString& program : { QStringLiteral("/no/such/program"), QString(), notExecutable, dir.path() })
        EXPECT_EQ(WinExecAndWait32(program), -1) << program.toStdString();
}

TEST(WinExecAndWait32, ReturnsOnlyAfterTheProcessEnded)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("done"));
    // The shell receives the marker path as $0 and creates the file only after the 0.3 s sleep.
    // The file existing on return shows that the call waited for the child to exit.
    const int code = WinExecAndWait32(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("sleep 0.3; touch \"$0\""), marker });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(QFileInfo::exists(marker));
}

namespace {
// What the kernel lists: the lowest-index non-loopback link with a non-zero
// six-byte address, in the program's format.
std::optional<QString> expectedMacAddress()
{
    std::optional<QString> best;
    int bestIndex = 0;
    const QDir net(QStringLiteral("/sys/class/net"));
    for (const QString& name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        auto read = [&](const char* what) {
            QFile f(net.filePath(name + QLatin1Char('/') + QLatin1String(what)));
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
        };
        const bool loopback = (read("flags").toUInt(nullptr, 16) & 0x8) != 0;
        const QString address = read("address");
        // A link is skipped if its flags mark it as loopback, if its address is not in the
        // 17-character colon-separated form, or if the address is all zeros.
        if (loopback || address.size() != 17 || address == QLatin1String("00:00:00:00:00:00"))
            continue;
        const int index = read("ifindex").toInt();
        // Keeps the link with the smallest ifindex, reformatted the way the program prints it:
        // "aa:bb:cc:00:11:22" becomes "AA-BB-CC-00-11-22".
        if (!best || index < bestIndex) {
            best = address.toUpper().replace(QLatin1Char(':'), QLatin1Char('-'));
            bestIndex = index;
        }
    }
    return best;
}
}

TEST(WinMacAddress, FirstAdapterInUpperCaseHexJoinedByDashes)
{
    const QString mac = WinMacAddress();
    // Two calls must agree, so the chosen adapter must not change between calls.
    EXPECT_EQ(WinMacAddress(), mac);
    const std::optional<QString> expected = expectedMacAddress();
    // With no qualifying link the helper gives nullopt, and WinMacAddress must then return an
    // empty string.
    if (!expected) {
        EXPECT_TRUE(mac.isEmpty());
        return;
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$")).match(mac).hasMatch()) << mac.toStdString();
    EXPECT_EQ(mac, *expected);
}
