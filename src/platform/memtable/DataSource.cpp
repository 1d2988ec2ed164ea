/*
 * Forwards the three notices of one MemTable while enabled. When it is enabled again, it emits
 * changed and scrolled so followers catch up on whatever they missed.
 */
#include "platform/memtable/DataSource.h"

#include "platform/memtable/MemTable.h"

DataSource::DataSource(MemTable* table, QObject* parent)
    : QObject(parent)
    , m_table(table)
{
    // With a null table nothing is connected, so no table notice is ever forwarded.
    if (!table)
        return;
    connect(table, &MemTable::changed, this, [this] {
        if (m_enabled)
            emit changed();
    });
    connect(table, &MemTable::recordChanged, this, [this] {
        if (m_enabled)
            emit recordChanged();
    });
    connect(table, &MemTable::scrolled, this, [this] {
        if (m_enabled)
            emit scrolled();
    });
}

void DataSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled) {
        emit changed();
        emit scrolled();
    }
}
