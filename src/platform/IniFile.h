#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

// The INI dialect of the Windows profile routines: "[Section]" lines and
// "key=value" lines. Everything after the first '=' is the value, read to the
// end of the line (';', ',' and '#' inside it are kept); blanks around keys and
// values are trimmed. Only a line that starts with ';' or '#' is a comment.
// Sections and keys match in any letter case; of a repeated key the first
// counts. The bytes are UTF-8, or windows-1252 when they are not valid UTF-8.
class IniFile {
public:
    static IniFile parse(const QByteArray& bytes);

    bool contains(const QString& section, const QString& key) const;
    // fallback when the key is missing; an empty value is a value.
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;

private:
    static QString entryName(const QString& section, const QString& key);
    void addLine(QString& section, const QString& line);

    QHash<QString, QString> m_values;
};

// The text of bytes: UTF-8 (a leading byte order mark dropped) when valid,
// otherwise windows-1252.
QString decodeUtf8OrWindows1252(const QByteArray& bytes);
