#pragma once
#include "platform/memtable/DataSource.h"
#include "platform/memtable/MemTable.h"

#include <QObject>

class TDmLoja;

// Admin data module: the pending update scripts of every connection, shown
// for the connection that is current in the store module's list.
class TDmAdm : public QObject {
    Q_OBJECT
public:
    explicit TDmAdm(TDmLoja& dmLoja, QObject* parent = nullptr);
    ~TDmAdm() override;

    // Detail of DmLoja's connection list: only the rows whose DbNome is the
    // current connection's Nome are visible.
    MemTable cdsDbVersao{QStringLiteral("cdsDbVersao")};
    DataSource dsDbVersao{&cdsDbVersao};
};

extern TDmAdm* DmAdm;
