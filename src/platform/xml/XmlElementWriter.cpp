#include "platform/xml/XmlElementWriter.h"

namespace {

void appendUtf8(QByteArray& out, QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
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
        return i >= 2 && text[i - 1] == u']' && text[i - 2] == u']' ? "&gt;" : nullptr;
    case u'\r':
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
    return std::move(m_out);
}
