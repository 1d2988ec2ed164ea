/*
 * Builds an XML document directly into a byte array. begin and end keep a stack of open names that
 * drives the indentation and the closing tags. element writes a whole text element on one line,
 * and finish closes whatever is still open. A start tag is left without its '>' until the next
 * call shows whether the element has content, which is how an empty element becomes <Name/>.
 */
#include "platform/xml/XmlElementWriter.h"

#include "platform/SilentAbort.h"

namespace {

bool xmlAllowsOutsideSurrogates(char16_t c)
{
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

void appendUtf8(QByteArray& out, QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            // One non-ASCII character sends the whole run through toUtf8. A pure ASCII run is
            // copied byte for byte, without a conversion.
            out += text.toUtf8();
            return;
        }
    }
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* d = out.data() + start;
    for (const QChar c : text)
        *d++ = char(c.unicode());
}

const char* entityFor(QStringView text, qsizetype i)
{
    switch (text[i].unicode()) {
    case u'<':
        return "&lt;";
    case u'&':
        return "&amp;";
    case u'>':
        // '>' is escaped only right after "]]", because "]]>" may not appear in character data;
        // "a]]>" gives "a]]&gt;", while a lone ">" stays as it is.
        return i >= 2 && text[i - 1] == u']' && text[i - 2] == u']' ? "&gt;" : nullptr;
    case u'\r':
        // The carriage return is written as a reference, so a reader's line-end normalization does
        // not turn it into a line feed.
        return "&#xd;";
    default:
        return nullptr;
    }
}

void appendEscaped(QByteArray& out, QStringView text)
{
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const char* entity = entityFor(text, i)) {
            appendUtf8(out, text.mid(plainFrom, i - plainFrom));
            out += entity;
            plainFrom = i + 1;
        }
    }
    appendUtf8(out, text.mid(plainFrom));
}

} // namespace

qsizetype firstCharacterXmlCannotHold(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high surrogate followed by a low one is a valid pair, and both are stepped over. A
        // lone surrogate of either half is reported at its own position.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !xmlAllowsOutsideSurrogates(c.unicode()))
            return i;
    }
    return -1;
}

QString characterCode(QStringView text, qsizetype position)
{
    // Character 0x1 gives "U+0001"; toUpper turns the hex digits to capitals, so U+FFFE is not
    // written "U+fffe".
    return QStringLiteral("U+%1").arg(uint(text[position].unicode()), 4, 16, QLatin1Char('0')).toUpper();
}

XmlElementWriter::XmlElementWriter(qsizetype sizeHint)
{
    m_out.reserve(sizeHint + 64);
    m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

void XmlElementWriter::closeStartTag()
{
    if (m_startTagOpen)
        m_out += ">\n";
    m_startTagOpen = false;
}

void XmlElementWriter::indent()
{
    m_out.append(2 * qsizetype(m_open.size()), ' ');
}

void XmlElementWriter::begin(QLatin1String name)
{
    closeStartTag();
    indent();
    m_out += '<';
    m_out.append(name.data(), name.size());
    m_open.push_back(name);
    m_startTagOpen = true;
}

void XmlElementWriter::end()
{
    const QLatin1String name = m_open.back();
    m_open.pop_back();
    if (m_startTagOpen) {
        m_out += "/>\n";
        m_startTagOpen = false;
        return;
    }
    indent();
    m_out += "</";
    m_out.append(name.data(), name.size());
    m_out += ">\n";
}

void XmlElementWriter::element(QLatin1String name, QStringView text)
{
    const qsizetype impossivel = firstCharacterXmlCannotHold(text);
    // The check runs before anything is written, so a refused text leaves the document unchanged,
    // including an open start tag.
    if (impossivel >= 0)
        throw PelstromError(QStringLiteral("O texto de \"%1\" tem um caractere que o XML não aceita (%2, posição %3).")
                                .arg(name, characterCode(text, impossivel), QString::number(impossivel + 1)));
    closeStartTag();
    indent();
    m_out += '<';
    m_out.append(name.data(), name.size());
    if (text.isEmpty()) {
        m_out += "/>\n";
        return;
    }
    m_out += '>';
    appendEscaped(m_out, text);
    m_out += "</";
    m_out.append(name.data(), name.size());
    m_out += ">\n";
}

void XmlElementWriter::element(QLatin1String name, int number)
{
    element(name, QString::number(number));
}

QByteArray XmlElementWriter::finish()
{
    while (!m_open.empty())
        end();
    // The document is moved out, which leaves the writer empty afterward.
    return std::move(m_out);
}
