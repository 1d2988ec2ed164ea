/*
 * Parses INI bytes into a flat hash keyed by case-folded section and key. The bytes are decoded as
 * UTF-8, or byte by byte as windows-1252 when UTF-8 fails, then split on line feeds with a
 * trailing carriage return and blanks removed. addLine carries the current section between calls
 * through its reference argument, so lines must be fed in file order; lookups rebuild the same key
 * with entryName.
 */
#include "platform/IniFile.h"

#include <QStringDecoder>

namespace {
// windows-1252 differs from Latin-1 only in 0x80-0x9F; 0 marks the five unused codes.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

QString fromWindows1252(const QByteArray& bytes)
{
    // One output character per input byte, since windows-1252 is a single-byte encoding.
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Bytes outside 0x80-0x9F, and the unused codes whose table entry is 0, keep their Latin-1
        // value: byte 0x41 gives U+0041 and byte 0x81 gives U+0081.
        const char16_t high = byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : 0;
        text[i] = QChar(high ? high : char16_t(byte));
    }
    return text;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// As the Windows profile routines do, one pair of quotes around the whole
// value is not part of it: "x;y" reads x;y.
QString withoutEnclosingQuotes(const QString& value)
{
    // A lone quote is not enclosed because the size is below 2, and both ends must carry the same
    // quote, so "x' stays as it is.
    const bool enclosed = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front();
    return enclosed ? value.mid(1, value.size() - 2) : value;
}
}

QString decodeUtf8OrWindows1252(const QByteArray& bytes)
{
    // Stateless decoding makes hasError reflect only these bytes; a single invalid sequence sends
    // all of them to windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return fromWindows1252(bytes);
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}

IniFile IniFile::parse(const QByteArray& bytes)
{
    IniFile ini;
    QString section;
    const QString text = decodeUtf8OrWindows1252(bytes);
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        ini.addLine(section, trimBlanks(line));
    }
    return ini;
}

void IniFile::addLine(QString& section, const QString& line)
{
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
        return;
    if (line.startsWith(u'[')) {
        const qsizetype close = line.indexOf(u']');
        // A header without ']' takes the rest of the line, so "[Adm" names section Adm; keys
        // before any header fall into the empty section.
        section = trimBlanks(close < 0 ? line.mid(1) : line.mid(1, close - 1));
        return;
    }
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return;
    const QString key = trimBlanks(line.left(equals));
    if (key.isEmpty())
        return;
    const QString name = entryName(section, key);
    // The check is needed because QHash::insert would replace an earlier value.
    if (!m_values.contains(name))
        m_values.insert(name, withoutEnclosingQuotes(trimBlanks(line.mid(equals + 1))));
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return m_values.contains(entryName(section, key));
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    return m_values.value(entryName(section, key), fallback);
}

QString IniFile::entryName(const QString& section, const QString& key)
{
    // A section name cannot hold ']', so the pair stays unambiguous.
    return section.toCaseFolded() + u']' + key.toCaseFolded();
}
