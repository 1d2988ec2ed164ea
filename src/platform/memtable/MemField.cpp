/*
 * Turns any incoming value into a field's stored form through coerce. Integers become int,
 * booleans bool, floats finite double, dates QDateTime, and texts QString, with blank input
 * becoming null. Bad input throws PelstromError with English messages. MemField reads and writes
 * only the table's active row through MemTable::activeValue and setActiveValue. Its typed getters
 * convert the stored value again on the way out. The typed setters skip conversion when the value
 * already fits, and displayTextOf renders stored values through an optional display format.
 */
#include "platform/memtable/MemField.h"

#include "platform/SilentAbort.h"
#include "platform/memtable/MemTable.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Tried in order and the first format that parses wins, so day-first forms are tried before ISO
// forms.
const QStringList kDateTimeFormats = {
    QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("dd/MM/yyyy HH:mm"), QStringLiteral("dd/MM/yyyy"),
    QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
    QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd"),
};

// The data layer's English wording: the error translation turns these shapes
// into Portuguese.
PelstromError rangeError(qint64 value, const QString& field, qint64 low, qint64 high)
{
    return PelstromError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                             .arg(value)
                             .arg(field)
                             .arg(low)
                             .arg(high));
}

PelstromError integerError(const QString& text)
{
    return PelstromError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

PelstromError floatError(const QString& text, const QString& field)
{
    return PelstromError(QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(text, field));
}

PelstromError dateError(const QString& text)
{
    return PelstromError(QStringLiteral("'%1' is not a valid date").arg(text));
}

PelstromError booleanError(const QString& text, const QString& field)
{
    return PelstromError(QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(text, field));
}

// QByteArray and QChar count as text, so blank ones are treated like blank strings.
bool isText(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QByteArray
        || v.metaType().id() == QMetaType::QChar;
}

// Bool is left out on purpose: callers check it first and map it to 1 or 0 themselves.
bool isNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& v)
{
    return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

// A time of exactly midnight is shown as the date alone, so a date-only value reads "05/04/2025"
// rather than "05/04/2025 00:00:00".
QString dateTimeText(const QDateTime& dt)
{
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Uses the default locale with up to 15 significant digits and no grouping. Under a comma-decimal
// locale 2.5 becomes "2,5", which parseDouble can read back.
QString floatText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// The text form of any value, as a text field would store it.
QString textOf(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return floatText(v.toDouble());
    case QMetaType::QDateTime:
        return dateTimeText(v.toDateTime());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    default:
        return v.toString();
    }
}

// "2.5", or "2,5" as typed under a comma-decimal locale; never grouped.
bool parseDouble(QString text, double& out)
{
    if (!text.contains(QLatin1Char('.')))
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(out);
}

// Floating values are rounded half away from zero (2.5 gives 3, -2.5 gives -3). Magnitudes above
// 9.2e18 are refused because they do not fit in qint64. Text must be a plain integer after
// trimming, so "12.0" throws.
qint64 integerOf(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isFloating(v)) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            throw integerError(textOf(v));
        return std::llround(d);
    }
    if (isNumber(v))
        return v.toLongLong();
    const QString text = textOf(v).trimmed();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        throw integerError(textOf(v));
    return n;
}

// Blank text gives null instead of an error. The range check runs on the 64-bit value before
// narrowing, so the int result cannot overflow for either field width.
QVariant toInteger(const QVariant& v, const QString& field, qint64 low, qint64 high)
{
    if (isText(v) && v.toString().trimmed().isEmpty())
        return {};
    const qint64 n = integerOf(v);
    if (n < low || n > high)
        throw rangeError(n, field, low, high);
    return QVariant(int(n));
}

// Numbers are true when nonzero. Text is matched case-insensitively against the yes and no word
// lists after trimming, and blank text gives null.
QVariant toBoolean(const QVariant& v, const QString& field)
{
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0.0;
    const QString text = textOf(v).trimmed().toLower();
    if (text.isEmpty())
        return {};
    static const QStringList yes = {QStringLiteral("true"), QStringLiteral("t"), QStringLiteral("1"),
        QStringLiteral("s"), QStringLiteral("sim"), QStringLiteral("y"), QStringLiteral("yes")};
    static const QStringList no = {QStringLiteral("false"), QStringLiteral("f"), QStringLiteral("0"),
        QStringLiteral("n"), QStringLiteral("não"), QStringLiteral("nao"), QStringLiteral("no")};
    if (yes.contains(text))
        return true;
    if (no.contains(text))
        return false;
    throw booleanError(textOf(v), field);
}

// Invalid dates become null, not errors. A QDate becomes that day at midnight, and text must match
// one of kDateTimeFormats or it throws.
QVariant toDateTime(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    if (v.metaType().id() == QMetaType::QDate) {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
    }
    const QString text = textOf(v).trimmed();
    if (text.isEmpty())
        return {};
    for (const QString& format : kDateTimeFormats) {
        const QDateTime dt = QDateTime::fromString(text, format);
        if (dt.isValid())
            return dt;
    }
    throw dateError(textOf(v));
}

// Non-finite numbers throw, while blank text gives null, like the other converters.
QVariant toFloat(const QVariant& v, const QString& field)
{
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (isNumber(v)) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw floatError(textOf(v), field);
        return d;
    }
    const QString text = textOf(v).trimmed();
    if (text.isEmpty())
        return {};
    double d = 0;
    if (!parseDouble(text, d))
        throw floatError(textOf(v), field);
    return d;
}

// A positive size truncates: "abcdef" into a field of size 4 is stored as "abcd". A size of zero
// or less keeps the whole text.
QVariant toText(const QVariant& v, int size)
{
    QString text = textOf(v);
    if (size > 0 && text.size() > size)
        text.truncate(size);
    return text;
}

// Invalid input and null non-text values give null. A null QString still goes on, so a String
// field stores an empty text while numeric fields turn it into null as blank input.
QVariant coerce(const QVariant& v, FieldType type, int size, const QString& field)
{
    if (!v.isValid() || (v.isNull() && !isText(v)))
        return {};
    switch (type) {
    case FieldType::Integer:
        return toInteger(v, field, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case FieldType::SmallInt:
        return toInteger(v, field, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    case FieldType::Boolean:
        return toBoolean(v, field);
    case FieldType::DateTime:
        return toDateTime(v);
    case FieldType::Float:
        return toFloat(v, field);
    case FieldType::String:
        return toText(v, size);
    case FieldType::Memo:
        return toText(v, 0);
    }
    return {};
}

// Delphi-style numeric masks: "000", "#,##0.00", "0.0#"; literal text around
// the digits is kept.
QString formatNumber(double value, const QString& pattern)
{
    const QString section = pattern.section(QLatin1Char(';'), 0, 0);
    const QString digits = QStringLiteral("0#,.");
    int begin = 0;
    while (begin < section.size() && !digits.contains(section[begin]))
        ++begin;
    int end = begin;
    while (end < section.size() && digits.contains(section[end]))
        ++end;
    const QString mask = section.mid(begin, end - begin);
    const int point = mask.indexOf(QLatin1Char('.'));
    const QString integerMask = point < 0 ? mask : mask.left(point);
    const QString decimalMask = point < 0 ? QString() : mask.mid(point + 1);
    const int minInteger = int(integerMask.count(QLatin1Char('0')));
    const bool grouping = integerMask.contains(QLatin1Char(','));
    const int minDecimals = int(decimalMask.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + int(decimalMask.count(QLatin1Char('#')));

    const QLocale locale;
    QString number = QString::number(std::fabs(value), 'f', maxDecimals);
    QString integerPart = number.section(QLatin1Char('.'), 0, 0);
    QString decimalPart = number.section(QLatin1Char('.'), 1, 1);
    // Optional decimals are trimmed: 2.5 with "0.0#" is printed as "2.50", then cut to "2.5"
    // because only one decimal is required.
    while (decimalPart.size() > minDecimals && decimalPart.endsWith(QLatin1Char('0')))
        decimalPart.chop(1);
    // With no required integer digit, a zero integer part disappears, so 0.5 with "#.##" becomes
    // ".5".
    if (integerPart == QLatin1String("0") && minInteger == 0)
        integerPart.clear();
    while (integerPart.size() < minInteger)
        integerPart.prepend(QLatin1Char('0'));
    if (grouping) {
        for (int i = int(integerPart.size()) - 3; i > 0; i -= 3)
            integerPart.insert(i, locale.groupSeparator());
    }
    QString text = integerPart;
    if (!decimalPart.isEmpty())
        text += locale.decimalPoint() + decimalPart;
    // The minus sign is added only if a nonzero digit survives rounding, so -0.001 with "0.00"
    // shows "0.00".
    const bool negative = value < 0 && std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    // Quote characters around literal text are stripped, so a mask like "'R$ '#,##0.00" prints the
    // prefix without its quotes.
    auto literal = [](QString s) { return s.remove(QLatin1Char('"')).remove(QLatin1Char('\'')); };
    return (negative ? QStringLiteral("-") : QString()) + literal(section.left(begin)) + text + literal(section.mid(end));
}

} // namespace

MemField::MemField(MemTable* table, int index, const QString& name, FieldType type, int size, bool calculated)
    : m_table(table)
    , m_index(index)
    , m_name(name)
    , m_type(type)
    , m_size(size)
    , m_calculated(calculated)
{
}

QString MemField::displayLabel() const
{
    return m_displayLabel.isEmpty() ? m_name : m_displayLabel;
}

void MemField::setDisplayLabel(const QString& label)
{
    m_displayLabel = label;
}

// Reads the table's active row, so the result changes whenever the table moves to another row.
QVariant MemField::value() const
{
    return m_table->activeValue(m_index);
}

QVariant MemField::convert(const QVariant& value) const
{
    return coerce(value, m_type, m_size, m_name);
}

// Conversion runs before anything is written, so a value that throws leaves the row unchanged.
void MemField::setValue(const QVariant& value)
{
    m_table->setActiveValue(m_index, convert(value));
}

bool MemField::isNull() const
{
    return !value().isValid();
}

// Stores null directly, with no conversion step.
void MemField::clear()
{
    m_table->setActiveValue(m_index, QVariant());
}

// Takes a fast path for stored ints; other types are converted on the fly, so text that is not an
// integer throws. A null value reads as 0.
int MemField::asInteger() const
{
    const QVariant stored = value();
    if (stored.metaType().id() == QMetaType::Int)
        return stored.toInt();
    const QVariant v = coerce(stored, FieldType::Integer, 0, m_name);
    return v.isValid() ? v.toInt() : 0;
}

QString MemField::asString() const
{
    const QVariant v = value();
    return v.isValid() ? textOf(v) : QString();
}

// A null value converts to an invalid variant and reads as false.
bool MemField::asBoolean() const
{
    const QVariant stored = value();
    if (stored.metaType().id() == QMetaType::Bool)
        return stored.toBool();
    return coerce(stored, FieldType::Boolean, 0, m_name).toBool();
}

QDateTime MemField::asDateTime() const
{
    return coerce(value(), FieldType::DateTime, 0, m_name).toDateTime();
}

// A null value reads as 0.0, and text that cannot be parsed throws floatError.
double MemField::asFloat() const
{
    return coerce(value(), FieldType::Float, 0, m_name).toDouble();
}

// The setters below take the short way when the value already has the
// field's type: loading a file sets every field of every row.
void MemField::setAsInteger(int value)
{
    // The fast path below skips coerce, so the SmallInt range is checked here: 40000 into a
    // SmallInt field throws rangeError. Any int already fits an Integer field.
    constexpr int low = std::numeric_limits<qint16>::min();
    constexpr int high = std::numeric_limits<qint16>::max();
    if (m_type == FieldType::SmallInt && (value < low || value > high))
        throw rangeError(value, m_name, low, high);
    if (m_type == FieldType::Integer || m_type == FieldType::SmallInt)
        m_table->setActiveValue(m_index, QVariant(value));
    else
        setValue(value);
}

void MemField::setAsString(const QString& value)
{
    // The text is stored as it is when it needs no truncation. Longer text, or a non-text field,
    // goes through setValue so it is cut or converted.
    if (m_type == FieldType::Memo || (m_type == FieldType::String && (m_size <= 0 || value.size() <= m_size)))
        m_table->setActiveValue(m_index, QVariant(value));
    else
        setValue(value);
}

void MemField::setAsBoolean(bool value)
{
    if (m_type == FieldType::Boolean)
        m_table->setActiveValue(m_index, QVariant(value));
    else
        setValue(value);
}

// Always converted, so an invalid date is stored as null.
void MemField::setAsDateTime(const QDateTime& value)
{
    setValue(value);
}

void MemField::setAsFloat(double value)
{
    setValue(value);
}

QString MemField::displayText() const
{
    return displayTextOf(value());
}

// Null shows as empty text, and without a display format the plain text form is used. Numbers are
// formatted by formatNumber with the mask, dates by QDateTime::toString, and texts ignore the
// format.
QString MemField::displayTextOf(const QVariant& stored) const
{
    if (!stored.isValid())
        return {};
    if (m_displayFormat.isEmpty())
        return textOf(stored);
    switch (m_type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::Float:
        return formatNumber(stored.toDouble(), m_displayFormat);
    case FieldType::Boolean:
        // Boolean formats are "true text;false text": with "Yes;No", true shows "Yes" and false
        // shows "No".
        return m_displayFormat.section(QLatin1Char(';'), stored.toBool() ? 0 : 1, stored.toBool() ? 0 : 1);
    case FieldType::DateTime:
        return stored.toDateTime().toString(m_displayFormat);
    case FieldType::String:
    case FieldType::Memo:
        return textOf(stored);
    }
    return textOf(stored);
}
