/*
 * Checks the date helpers against tables of inputs and expected dates. It covers month subtraction
 * that clamps the day to the target month's length, last-day lookups whose month numbers roll into
 * neighbouring years, and first-day construction that throws PelstromError on impossible months,
 * years or invalid dates.
 */
#include "lib/bibliotecaData.h"
#include "platform/SilentAbort.h"
#include "TestSupport.h"

TEST(DataDecrementaMes, GoesBackWholeMonthsClampingTheDay)
{
    struct Case {
        QDateTime from;
        int months;
        QDate expected;
    };
    // 31 March 2025 minus one month has no 31 February, so the day clamps to 28, and in leap year
    // 2024 to 29. Going 13 months back from 31 May 2025 lands in April 2024, which clamps to 30. A
    // count of 0 or a negative count gives the same date, and the time of day never reaches the
    // result.
    const Case cases[] = {
        {QDateTime(QDate(2025, 3, 31), QTime()), 1, QDate(2025, 2, 28)},
        {QDateTime(QDate(2024, 3, 31), QTime()), 1, QDate(2024, 2, 29)},
        {QDateTime(QDate(2026, 1, 15), QTime()), 1, QDate(2025, 12, 15)},
        {QDateTime(QDate(2025, 5, 10), QTime(14, 30)), 0, QDate(2025, 5, 10)},
        {QDateTime(QDate(2025, 5, 31), QTime()), 13, QDate(2024, 4, 30)},
        {QDateTime(QDate(2025, 5, 31), QTime()), 24, QDate(2023, 5, 31)},
        {QDateTime(QDate(2025, 5, 20), QTime(8, 0)), -3, QDate(2025, 5, 20)},
        {QDateTime(QDate(2025, 12, 31), QTime()), 12 * 2000, QDate(25, 12, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataDecrementaMes(c.from, c.months), c.expected)
            << c.from.toString(Qt::ISODate).toStdString() << " - " << c.months;
}

TEST(DataDecrementaMes, AcceptsPlainDates)
{
    EXPECT_EQ(DataDecrementaMes(QDate(2025, 3, 31), 1), QDate(2025, 2, 28));
}

TEST(DataRetornaUltimoDiaDoMes, RollsMonthsIntoTheYear)
{
    struct Case {
        int month, year;
        QDate expected;
    };
    // Month numbers outside 1..12 carry into the year: 13/2025 is January 2026, 25/2025 is January
    // 2027, and 0/2025 is December 2024. February 1900 ends on the 28th because 1900 is not a leap
    // year.
    const Case cases[] = {
        {12, 2025, QDate(2025, 12, 31)},
        {2, 2024, QDate(2024, 2, 29)},
        {2, 2025, QDate(2025, 2, 28)},
        {2, 1900, QDate(1900, 2, 28)},
        {4, 2025, QDate(2025, 4, 30)},
        {13, 2025, QDate(2026, 1, 31)},
        {25, 2025, QDate(2027, 1, 31)},
        {0, 2025, QDate(2024, 12, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataRetornaUltimoDiaDoMes(c.month, c.year), c.expected) << c.month << "/" << c.year;
}

TEST(DataRetornaUltimoDiaDoMes, OfADateKeepsItsMonth)
{
    EXPECT_EQ(DataRetornaUltimoDiaDoMes(QDate(2025, 4, 1)), QDate(2025, 4, 30));
    EXPECT_EQ(DataRetornaUltimoDiaDoMes(QDateTime(QDate(2024, 2, 10), QTime(23, 59))), QDate(2024, 2, 29));
}

TEST(DataRetornaPrimeiroDiaDoMes, BuildsDayOneAndRefusesImpossibleMonths)
{
    EXPECT_EQ(DataRetornaPrimeiroDiaDoMes(4, 2025), QDate(2025, 4, 1));
    // Unlike the last-day lookup, the first-day builder does not roll months, so 13 and 0 are
    // refused, and so is year 0.
    EXPECT_THROW(DataRetornaPrimeiroDiaDoMes(13, 2025), PelstromError);
    EXPECT_THROW(DataRetornaPrimeiroDiaDoMes(0, 2025), PelstromError);
    EXPECT_THROW(DataRetornaPrimeiroDiaDoMes(1, 0), PelstromError);
    // A negative month is refused even though month 0 rolls back a year. Invalid QDate and
    // QDateTime inputs throw rather than producing a date.
    EXPECT_THROW(DataRetornaUltimoDiaDoMes(-1, 2025), PelstromError);
    EXPECT_THROW(DataRetornaUltimoDiaDoMes(QDate()), PelstromError);
    EXPECT_THROW(DataDecrementaMes(QDateTime(), 1), PelstromError);
}
