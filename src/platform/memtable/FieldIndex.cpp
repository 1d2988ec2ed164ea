/*
 * Maps each stored value of one field to a sorted list of the alive slots that hold it. Numeric
 * and boolean fields use an integer map, and text fields use a string hash. build() fills the
 * index from a column, insert() and erase() keep it in step as rows change, and find() returns the
 * bucket for a key.
 */
#include "platform/memtable/FieldIndex.h"

#include "platform/memtable/MemColumn.h"

#include <algorithm>

bool FieldIndex::supports(FieldType type, bool calculated)
{
    if (calculated)
        return false;
    // Only these types have stored values that toLongLong or toString turn into an exact key;
    // calculated fields are never indexed.
    return type == FieldType::Integer || type == FieldType::SmallInt || type == FieldType::Boolean
        || type == FieldType::String;
}

FieldIndex::FieldIndex(FieldType type)
    : m_textual(type == FieldType::String)
{
}

void FieldIndex::build(const MemColumn& column, const std::vector<bool>& alive)
{
    m_numbers.clear();
    m_texts.clear();
    // Slots are visited in ascending order, so every insert takes the append path and each bucket
    // comes out sorted.
    for (int slot = 0; slot < int(alive.size()); ++slot) {
        if (alive[slot])
            insert(slot, column.get(slot));
    }
}

std::vector<int>* FieldIndex::bucket(const QVariant& stored, bool create)
{
    if (m_textual) {
        const QString key = stored.toString();
        auto it = m_texts.find(key);
        if (it == m_texts.end()) {
            if (!create)
                return nullptr;
            it = m_texts.insert(key, {});
        }
        return &it.value();
    }
    // Booleans are keyed as 0 and 1, and SmallInt and Integer as their own value.
    const qint64 key = stored.toLongLong();
    auto it = m_numbers.find(key);
    if (it == m_numbers.end()) {
        if (!create)
            return nullptr;
        it = m_numbers.emplace(key, std::vector<int>()).first;
    }
    return &it->second;
}

void FieldIndex::insert(int slot, const QVariant& stored)
{
    if (!stored.isValid())
        return;
    std::vector<int>& rows = *bucket(stored, true);
    // Appending when the slot is above the last one keeps the common case cheap; otherwise
    // lower_bound keeps the list sorted, which the binary search in erase needs.
    if (rows.empty() || rows.back() < slot)
        rows.push_back(slot);
    else
        rows.insert(std::lower_bound(rows.begin(), rows.end(), slot), slot);
}

void FieldIndex::erase(int slot, const QVariant& stored)
{
    if (!stored.isValid())
        return;
    std::vector<int>* rows = bucket(stored, false);
    if (!rows)
        return;
    const auto it = std::lower_bound(rows->begin(), rows->end(), slot);
    if (it != rows->end() && *it == slot)
        rows->erase(it);
    // An empty bucket is removed, so find() returns nullptr instead of an empty list for a key
    // that no row holds.
    if (rows->empty()) {
        if (m_textual)
            m_texts.remove(stored.toString());
        else
            m_numbers.erase(stored.toLongLong());
    }
}

const std::vector<int>* FieldIndex::find(const QVariant& stored) const
{
    // Nulls are never indexed, so a null key never finds any rows.
    if (!stored.isValid())
        return nullptr;
    if (m_textual) {
        const auto it = m_texts.constFind(stored.toString());
        return it == m_texts.constEnd() ? nullptr : &it.value();
    }
    const auto it = m_numbers.find(stored.toLongLong());
    return it == m_numbers.end() ? nullptr : &it->second;
}
