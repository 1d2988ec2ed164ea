/*
 * Stores one table field as two parallel vectors per row slot, one of typed values and one of null
 * flags. It converts between the field's stored QVariant form and a compact C++ type through the
 * Stored adapters. create picks the storage type from the field type, and text fields also pass
 * each value through a small cache so repeated short texts share one buffer. Slot indices are used
 * unchecked, so callers must keep them within the number of appended rows.
 */
#include "platform/memtable/MemColumn.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

namespace {

// Maps each storage type to and from the stored QVariant form; the specialisations below are the
// only types TypedColumn can be instantiated with.
template <typename T>
struct Stored;

// Integer and SmallInt values both leave as a QVariant int, so readers see one integer type
// whatever the column width.
template <>
struct Stored<qint32> {
    static QVariant wrap(qint32 v) { return QVariant(int(v)); }
    static qint32 unwrap(const QVariant& v) { return qint32(v.toInt()); }
};

template <>
struct Stored<qint16> {
    static QVariant wrap(qint16 v) { return QVariant(int(v)); }
    static qint16 unwrap(const QVariant& v) { return qint16(v.toInt()); }
};

// Booleans are kept in one byte and come back as a QVariant bool; any nonzero byte reads as true.
template <>
struct Stored<quint8> {
    static QVariant wrap(quint8 v) { return QVariant(v != 0); }
    static quint8 unwrap(const QVariant& v) { return v.toBool() ? 1 : 0; }
};

template <>
struct Stored<double> {
    static QVariant wrap(double v) { return QVariant(v); }
    static double unwrap(const QVariant& v) { return v.toDouble(); }
};

template <>
struct Stored<QDateTime> {
    static QVariant wrap(const QDateTime& v) { return QVariant(v); }
    static QDateTime unwrap(const QVariant& v) { return v.toDateTime(); }
};

template <>
struct Stored<QString> {
    static QVariant wrap(const QString& v) { return QVariant(v); }
    static QString unwrap(const QVariant& v) { return v.toString(); }
};

// Three-way result built from operator< alone: -1, 1, or 0 when neither value is less.
template <typename T>
int compareValues(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A plain overload, so it is chosen over the template for QString; it compares case-sensitively by
// UTF-16 code unit, which gives "B" before "a".
int compareValues(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseSensitive);
}

template <typename T>
class TypedColumn : public MemColumn {
public:
    void appendNull() override
    {
        m_values.emplace_back();
        m_null.push_back(true);
    }

    // An invalid QVariant marks the slot null and keeps a default T in its place, so both vectors
    // always stay the same length.
    void append(const QVariant& stored) override
    {
        const bool null = !stored.isValid();
        m_values.push_back(null ? T() : keep(Stored<T>::unwrap(stored)));
        m_null.push_back(null);
    }

    QVariant get(int slot) const override
    {
        if (m_null[slot])
            return {};
        return Stored<T>::wrap(m_values[slot]);
    }

    void set(int slot, const QVariant& stored) override
    {
        const bool null = !stored.isValid();
        m_null[slot] = null;
        m_values[slot] = null ? T() : keep(Stored<T>::unwrap(stored));
    }

    bool isNull(int slot) const override { return m_null[slot]; }

    // Nulls sort first: with a null and b not, 0 - 1 gives -1; two nulls give 0; values are
    // compared only when neither is null.
    int compare(int a, int b) const override
    {
        if (m_null[a] || m_null[b])
            return int(m_null[b]) - int(m_null[a]);
        return compareValues(m_values[a], m_values[b]);
    }

    // Builds fresh vectors in the order of keep, so keep {2, 0} makes old slot 2 the new slot 0
    // and old slot 0 the new slot 1; slots not listed are dropped.
    void compact(const std::vector<int>& keep) override
    {
        std::vector<T> values;
        std::vector<bool> nulls;
        values.reserve(keep.size());
        nulls.reserve(keep.size());
        for (int slot : keep) {
            values.push_back(std::move(m_values[slot]));
            nulls.push_back(m_null[slot]);
        }
        m_values = std::move(values);
        m_null = std::move(nulls);
    }

    void clear() override
    {
        m_values = {};
        m_null = {};
    }

protected:
    // Hook applied to every non-null value on append and set; it returns the value unchanged
    // except in TextColumn.
    virtual T keep(T value) { return value; }

private:
    std::vector<T> m_values;
    std::vector<bool> m_null;
};

// Short texts repeat a lot ("S", "N", store codes): equal values share one
// buffer instead of one allocation per row.
class TextColumn : public TypedColumn<QString> {
protected:
    // Empty texts and texts longer than 20 characters pass through as they are. Otherwise the 16
    // most recently cached texts are searched, and a match returns the cached copy so its buffer
    // is shared.
    QString keep(QString value) override
    {
        if (value.isEmpty() || value.size() > kShareUpTo)
            return value;
        for (const QString& recent : m_recent) {
            if (recent == value)
                return recent;
        }
        // A miss overwrites the oldest entry in the ring. After slot 15 the index wraps back to 0,
        // so only the last 16 distinct short texts are remembered.
        m_recent[m_next] = value;
        m_next = (m_next + 1) % int(m_recent.size());
        return value;
    }

private:
    static constexpr int kShareUpTo = 20;
    std::array<QString, 16> m_recent;
    int m_next = 0;
};

} // namespace

// String fields get the sharing TextColumn, while Memo fields get plain text storage. A type value
// outside the switch also falls back to plain text.
std::unique_ptr<MemColumn> MemColumn::create(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return std::make_unique<TypedColumn<qint32>>();
    case FieldType::SmallInt:
        return std::make_unique<TypedColumn<qint16>>();
    case FieldType::Boolean:
        return std::make_unique<TypedColumn<quint8>>();
    case FieldType::Float:
        return std::make_unique<TypedColumn<double>>();
    case FieldType::DateTime:
        return std::make_unique<TypedColumn<QDateTime>>();
    case FieldType::String:
        return std::make_unique<TextColumn>();
    case FieldType::Memo:
        return std::make_unique<TypedColumn<QString>>();
    }
    return std::make_unique<TypedColumn<QString>>();
}
