/*
 * Wraps QXmlStreamReader for reading element by element. It collects an element's text and hands
 * out recent short strings again, so repeated values share one buffer.
 */
#include "platform/xml/XmlElementReader.h"

namespace {

constexpr qsizetype kShareUpTo = 20;

} // namespace

XmlElementReader::XmlElementReader(QIODevice* device) : m_xml(device)
{
    m_xml.setNamespaceProcessing(false);
}

bool XmlElementReader::enterRoot()
{
    return m_xml.readNextStartElement();
}

bool XmlElementReader::nextChild()
{
    return m_xml.readNextStartElement();
}

QString XmlElementReader::text()
{
    m_text.resize(0);
    // depth starts at 1 for the element already entered, and the loop stops at its matching end
    // tag; for <a>x<b>y</b>z</a> the text is "xyz".
    for (int depth = 1; depth > 0 && !m_xml.atEnd();) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            m_text.append(m_xml.text());
            break;
        default:
            break;
        }
    }
    return shared(m_text);
}

QString XmlElementReader::shared(const QString& text)
{
    if (text.isEmpty())
        return {};
    if (text.size() > kShareUpTo)
        return QString(text.constData(), text.size());
    for (const QString& recent : m_recent) {
        if (recent == text)
            return recent;
    }
    const QString copy(text.constData(), text.size());
    // The slots form a ring that overwrites the oldest entry; the 33rd distinct text replaces the
    // first.
    m_recent[m_nextRecent] = copy;
    m_nextRecent = (m_nextRecent + 1) % m_recent.size();
    return copy;
}

void XmlElementReader::skip()
{
    m_xml.skipCurrentElement();
}

bool XmlElementReader::finish()
{
    while (!m_xml.atEnd())
        m_xml.readNext();
    return !m_xml.hasError();
}
