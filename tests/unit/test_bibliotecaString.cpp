/*
 * Tests the CNPJ/CPF mask helpers and SubstituirCaractere. FormataCnpjCpf strips blanks, dots,
 * slashes and dashes, then chooses the mask by the length that remains: 14 gets the CNPJ mask, 11
 * the CPF mask, and any other length stays stripped. Letters are not removed and count towards the
 * length.
 */
#include "lib/bibliotecaString.h"
#include "TestSupport.h"

namespace {
struct Case {
    const char* name;
    QString input;
    QString expected;
};
}

TEST(FormataCnpjCpf, MasksByLengthOfTheStrippedText)
{
    const Case cases[] = {
        {"cnpj with punctuation", QStringLiteral("12.345.678/0001-95"), QStringLiteral("12.345.678/0001-95")},
        {"cnpj bare digits", QStringLiteral("12345678000195"), QStringLiteral("12.345.678/0001-95")},
        {"cnpj with blanks and odd punctuation", QStringLiteral(" 12 345.678-0001/95 "),
            QStringLiteral("12.345.678/0001-95")},
        {"cpf bare digits", QStringLiteral("12345678909"), QStringLiteral("123.456.789-09")},
        {"cpf with punctuation", QStringLiteral("123.456.789-09"), QStringLiteral("123.456.789-09")},
        {"13 digits stay bare", QStringLiteral("12.345.678/0001-9"), QStringLiteral("1234567800019")},
        {"empty", QString(), QString()},
        {"letters count towards the length", QStringLiteral("ABC45678909"), QStringLiteral("ABC.456.789-09")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormataCnpjCpf(c.input), c.expected) << c.name;
}

TEST(FormataCnpjCpf, StrippingRules)
{
    // The CPF stripper keeps slashes, while the CNPJ and combined strippers drop them:
    // "123.456/789-09 " becomes "123456/78909".
    EXPECT_EQ(FormataCpfRetirar(QStringLiteral("123.456/789-09 ")), QStringLiteral("123456/78909"));
    EXPECT_EQ(FormataCnpjRetirar(QStringLiteral("12.345.678/0001-95 ")), QStringLiteral("12345678000195"));
    EXPECT_EQ(FormataCnpjCpfRetirar(QStringLiteral("1.2/3-4 5x")), QStringLiteral("12345x"));
}

TEST(FormataCnpjCpf, MasksOfShortTextsDoNotFail)
{
    // A short text fills the mask's leading positions, and the remaining separators follow with
    // nothing between them, so "123" gives "12.3./-". Separators alone, or empty input, give an
    // empty string rather than a bare mask.
    EXPECT_EQ(FormataCnpj(QStringLiteral("123")), QStringLiteral("12.3./-"));
    EXPECT_EQ(FormataCpf(QStringLiteral("12")), QStringLiteral("12..-"));
    EXPECT_EQ(FormataCnpj(QStringLiteral("./-")), QString());
    EXPECT_EQ(FormataCpf(QString()), QString());
}

TEST(SubstituirCaractere, ReplacesEveryOccurrenceLeftToRight)
{
    struct Sub {
        QString texto, antigo, novo, esperado;
    };
    // Matches are replaced left to right without overlap: "aaaa" with "aa" to "b" gives "bb", and
    // "aaa" gives "a" plus the leftover "a". Matching is case-sensitive, and an empty pattern
    // leaves the text unchanged.
    const Sub cases[] = {
        {QStringLiteral("1,5;2,25"), QStringLiteral(","), QStringLiteral("."), QStringLiteral("1.5;2.25")},
        {QStringLiteral("aaaa"), QStringLiteral("aa"), QStringLiteral("b"), QStringLiteral("bb")},
        {QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("a"), QStringLiteral("aa")},
        {QStringLiteral("a-b-c"), QStringLiteral("-"), QString(), QStringLiteral("abc")},
        {QStringLiteral("Abc"), QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("Abc")},
        {QStringLiteral("abc"), QString(), QStringLiteral("x"), QStringLiteral("abc")},
    };
    for (const Sub& c : cases)
        EXPECT_EQ(SubstituirCaractere(c.texto, c.antigo, c.novo), c.esperado) << c.texto.toStdString();
}
