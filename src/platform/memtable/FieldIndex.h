#pragma once
#include "platform/memtable/MemField.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <unordered_map>
#include <vector>

class MemColumn;

// Hash of a field's stored values to the slots that hold them (each list in
// slot order, i.e. insertion order), so that an equality filter or a master
// link touches only its own rows. Nulls are not indexed.
class FieldIndex {
public:
    static bool supports(FieldType type, bool calculated);

    explicit FieldIndex(FieldType type);
    void build(const MemColumn& column, const std::vector<bool>& alive);
    void insert(int slot, const QVariant& stored);
    void erase(int slot, const QVariant& stored);
    // nullptr when no row holds the key.
    const std::vector<int>* find(const QVariant& stored) const;

private:
    std::vector<int>* bucket(const QVariant& stored, bool create);

    bool m_textual;
    std::unordered_map<qint64, std::vector<int>> m_numbers;
    QHash<QString, std::vector<int>> m_texts;
};
