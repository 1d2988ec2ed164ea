#pragma once
#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <vector>

// Position of the first character that XML 1.0 cannot hold (control
// characters other than tab, line feed and carriage return, U+FFFE, U+FFFF,
// a surrogate without its pair); -1 when there is none. Not even a character
// reference can carry one, so a reader refuses the whole file.
qsizetype firstCharacterXmlCannotHold(QStringView text);
// "U+0001": the code of the character at that position, for messages.
QString characterCode(QStringView text, qsizetype position);

// Writes an element-only XML document in UTF-8 with its declaration: one
// element per line, indented by two spaces a level, an element without
// content as <Name/>. Texts are escaped as the DOM writer that produced the
// files already on disk did ('<', '&', a '>' after "]]", carriage return;
// quotes and other characters as they stand), so that they come out byte
// for byte the same.
class XmlElementWriter {
public:
    // sizeHint: the expected size of the document in bytes.
    explicit XmlElementWriter(qsizetype sizeHint = 0);

    void begin(QLatin1String name);
    void end();
    // A whole element holding only text; empty text gives <Name/>. A text
    // that XML cannot hold raises PelstromError naming the element.
    void element(QLatin1String name, QStringView text);
    void element(QLatin1String name, int number);

    // Closes what is still open and hands the document over.
    QByteArray finish();

private:
    void closeStartTag();
    void indent();

    QByteArray m_out;
    std::vector<QLatin1String> m_open;
    bool m_startTagOpen = false;
};
