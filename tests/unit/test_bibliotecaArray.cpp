/*
 * Tests for splitting a string into a list at a delimiter and for appending items to a list.
 */
#include "lib/bibliotecaArray.h"
#include "TestSupport.h"

TEST(StrToArrayDinamic, SplitsAtTheDelimiter)
{
    struct Case {
        QString delimiter;
        QString text;
        QStringList pieces;
    };
    // Only one trailing empty piece is dropped: "a;b;" gives two pieces, but "a;;" keeps one empty
    // piece and ";" gives a single empty one; delimiters may be several characters long, and an
    // empty delimiter returns the whole text.
    const Case cases[] = {
        {QStringLiteral(";"), QStringLiteral("a;b;"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral(";"), QStringLiteral("a;;b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral(";"), QStringLiteral(";a"), {QString(), QStringLiteral("a")}},
        {QStringLiteral(";"), QStringLiteral("a; b"), {QStringLiteral("a"), QStringLiteral(" b")}},
        {QStringLiteral(";"), QStringLiteral("a;;"), {QStringLiteral("a"), QString()}},
        {QStringLiteral(";"), QStringLiteral(";"), {QString()}},
        {QStringLiteral(";"), QStringLiteral("abc"), {QStringLiteral("abc")}},
        {QStringLiteral("<>"), QStringLiteral("x<>y<z<>"), {QStringLiteral("x"), QStringLiteral("y<z")}},
        {QString(), QStringLiteral("a;b"), {QStringLiteral("a;b")}},
    };
    for (const Case& c : cases) {
        // The output starts with "old" to prove the list is replaced rather than appended to.
        QStringList out{QStringLiteral("old")};
        EXPECT_TRUE(StrToArrayDinamic(out, c.delimiter, c.text));
        EXPECT_EQ(out, c.pieces) << c.text.toStdString();
    }
}

TEST(StrToArrayDinamic, EmptyTextAnswersFalseAndKeepsTheOutput)
{
    QStringList out{QStringLiteral("old")};
    // Empty text is rejected before the output is touched.
    EXPECT_FALSE(StrToArrayDinamic(out, QStringLiteral(";"), QString()));
    EXPECT_EQ(out, QStringList{QStringLiteral("old")});
}

TEST(DynamicArrayStrAdd, AppendsAtTheEnd)
{
    QStringList lista;
    DynamicArrayStrAdd(lista, QStringLiteral("a"));
    DynamicArrayStrAdd(lista, QString());
    EXPECT_EQ(lista, (QStringList{QStringLiteral("a"), QString()}));
}
