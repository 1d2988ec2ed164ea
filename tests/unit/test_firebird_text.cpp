/*
 * Tests the Firebird error value and the text codec chosen from a connection's character set name.
 * joinLines puts a carriage return before every line, and an empty list gives an empty string.
 * FbError hands back its text and codes exactly as given.
 */
#include "TestSupport.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbTextCodec.h"

TEST(FbError, EveryLineIsPrecededByACarriageReturn)
{
    EXPECT_EQ(FbError::joinLines({QStringLiteral("Unable to complete network request to host \"srv\"."),
                  QStringLiteral("Failed to locate host machine.")}),
        QStringLiteral("\rUnable to complete network request to host \"srv\".\rFailed to locate host machine."));
    EXPECT_EQ(FbError::joinLines({}), QString());
    const FbError error(QStringLiteral("\rtexto"), -902, 335544472, QStringLiteral("28000"));
    EXPECT_EQ(error.text(), QStringLiteral("\rtexto"));
    EXPECT_EQ(error.sqlCode(), -902);
    EXPECT_EQ(error.gdsCode(), 335544472);
    EXPECT_EQ(error.sqlState(), QStringLiteral("28000"));
}

TEST(FbTextCodec, ConnectionCharacterSetsMapToTheirEncodings)
{
    const QString text = QStringLiteral("Ação €");
    struct Case {
        const char* charset;
        QByteArray bytes;
    };
    // Set names match regardless of case. Empty, NONE and unknown names use UTF-8, and every case
    // must round-trip through encode and decode.
    const Case cases[] = {
        {"UTF8", text.toUtf8()},
        {"utf8", text.toUtf8()},
        {"UNICODE_FSS", text.toUtf8()},
        {"NONE", text.toUtf8()},
        {"", text.toUtf8()},
        {"WIN1252", QByteArray("A\xe7\xe3o \x80")},
        {"NO_SUCH_SET", text.toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        const FbTextCodec codec(QString::fromLatin1(c.charset));
        EXPECT_EQ(codec.encode(text), c.bytes);
        EXPECT_EQ(codec.decode(c.bytes), text);
    }
    const FbTextCodec latin1(QStringLiteral("ISO8859_1"));
    EXPECT_EQ(latin1.decode(QByteArray("A\xe7\xe3o")), QStringLiteral("Ação"));
}

TEST(FbTextCodec, CharacterWidthsOfTheSetsInUse)
{
    // maxBytesPerChar takes the numeric set id, not its name.
    EXPECT_EQ(FbTextCodec::maxBytesPerChar(4), 4); // UTF8
    EXPECT_EQ(FbTextCodec::maxBytesPerChar(3), 3); // UNICODE_FSS
    EXPECT_EQ(FbTextCodec::maxBytesPerChar(53), 1); // WIN1252
    EXPECT_EQ(FbTextCodec::maxBytesPerChar(0), 1); // NONE
}
