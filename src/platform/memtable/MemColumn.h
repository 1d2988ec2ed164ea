#pragma once
#include "platform/memtable/MemField.h"

#include <QVariant>

#include <memory>
#include <vector>

// Storage of one field for every row slot of a table, typed so that a row
// costs only its values (a 16-bit integer two bytes, a Boolean one).
// Values come in and go out in the field's stored form (see MemField::convert).
class MemColumn {
public:
    virtual ~MemColumn() = default;
    static std::unique_ptr<MemColumn> create(FieldType type);

    virtual void appendNull() = 0;
    virtual void append(const QVariant& stored) = 0;
    virtual QVariant get(int slot) const = 0;
    virtual void set(int slot, const QVariant& stored) = 0;
    virtual bool isNull(int slot) const = 0;
    // Nulls first; texts by code unit.
    virtual int compare(int a, int b) const = 0;
    // Keeps the slots listed, in that order, as the new slots 0..n-1.
    virtual void compact(const std::vector<int>& keep) = 0;
    virtual void clear() = 0;
};
