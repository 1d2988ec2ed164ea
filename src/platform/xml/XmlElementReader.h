#pragma once
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

#include <array>

class QIODevice;

// Element-only reading of an XML document by position, streaming: text
// between elements is passed over, and the text of an element is all the
// character data inside it (that of nested elements too), whitespace kept.
// Any encoding the document declares is decoded; namespaces are not
// processed, so a prefixed name is just a name.
//
// After nextChild() has entered an element, read it to its end with text(),
// skip() or nextChild() until false, before asking for its next sibling.
class XmlElementReader {
public:
    explicit XmlElementReader(QIODevice* device);

    // Enters the document element; false when there is none or at a fault.
    bool enterRoot();
    // Enters the next child element of the element entered last; false at
    // that element's end, which it leaves, or at a fault.
    bool nextChild();
    // Name of the element just entered; valid until the next read.
    QStringView name() const { return m_xml.qualifiedName(); }
    // Reads the element just entered to its end and answers its text.
    QString text();
    // Leaves the element just entered without reading it.
    void skip();

    // Reads on to the end of the document, so that a fault after the part
    // of interest is found too; false when the document is not well-formed.
    bool finish();
    QString errorString() const { return m_xml.errorString(); }
    qint64 lineNumber() const { return m_xml.lineNumber(); }
    qint64 columnNumber() const { return m_xml.columnNumber(); }

private:
    QString shared(const QString& text);

    QXmlStreamReader m_xml;
    QString m_text;
    // Short texts repeat ("S", "N", store codes): the recent ones are
    // handed out again instead of a copy each. (A hash of them costs more
    // than the copies it saves.)
    std::array<QString, 32> m_recent;
    size_t m_nextRecent = 0;
};
