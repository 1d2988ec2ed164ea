#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

class MemTable;

// SmallInt is the 16-bit signed integer; String has a size (longer text is
// cut to it), Memo is text of any length.
enum class FieldType { Integer, SmallInt, String, Boolean, DateTime, Memo, Float };

// A named, typed column of a MemTable. Reads and writes go to the table's
// active record: the edit buffer while editing or inserting, the current row
// otherwise (null when there is none).
class MemField {
public:
    MemField(const MemField&) = delete;
    MemField& operator=(const MemField&) = delete;

    MemTable& table() const { return *m_table; }
    int index() const { return m_index; }
    QString name() const { return m_name; }
    FieldType type() const { return m_type; }
    int size() const { return m_size; }
    bool isCalculated() const { return m_calculated; }

    // Empty label: the field name is shown.
    QString displayLabel() const;
    void setDisplayLabel(const QString& label);
    // Numbers: "000", "#,##0.00" (digits, optional digits, grouping, decimals);
    // date-times: a Qt date-time format; Booleans: "true text;false text".
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }

    QVariant value() const;
    // Converts to the field's type; throws PelstromError with the data
    // layer's English wording (range, integer, floating point, date).
    void setValue(const QVariant& value);
    bool isNull() const;
    void clear();

    // Null reads as 0, "", false, an invalid date-time, 0.0.
    int asInteger() const;
    QString asString() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    double asFloat() const;

    void setAsInteger(int value);
    void setAsString(const QString& value);
    void setAsBoolean(bool value);
    void setAsDateTime(const QDateTime& value);
    void setAsFloat(double value);

    // Text for the screen: the display format applied, empty for null.
    QString displayText() const;
    QString displayTextOf(const QVariant& stored) const;

    // The value converted to this field's stored form (QVariant of int,
    // bool, double, QDateTime or QString; null stays null). Throws as setValue.
    QVariant convert(const QVariant& value) const;

private:
    friend class MemTable;
    MemField(MemTable* table, int index, const QString& name, FieldType type, int size, bool calculated);

    MemTable* m_table;
    int m_index;
    QString m_name;
    FieldType m_type;
    int m_size;
    bool m_calculated;
    QString m_displayLabel;
    QString m_displayFormat;
};
