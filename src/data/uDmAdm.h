#pragma once
#include "platform/firebird/FbConnection.h"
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

    // Detail of DmLoja's connection list: only the rows whose DbNr is the
    // current connection's Nr are visible; DbNome names it for the screen.
    MemTable cdsDbVersao{QStringLiteral("cdsDbVersao")};
    DataSource dsDbVersao{&cdsDbVersao};

    // The maker's admin database; it connects at its first query and stays open.
    FbConnection IBServerAdm;
    void IBServerAdmBeforeConnect(FbConnection& Sender);
    // Loads the active scripts newer than pUltimaVersao for the connection
    // numbered pDbNr, named pDbNome. A failure of the admin query ends the
    // program (close-on-error).
    bool DbVersao_Pesquisar(int pDbNr, const QString& pDbNome, const QString& pUltimaVersao, bool pLimparCds);

private:
    void ligarAConexao();
    // The scripts of two connections that a move exchanged go with them.
    void trocarConexoes(int nrA, int nrB);
    void limparScriptsDaConexao();

    TDmLoja& m_dmLoja;
};

extern TDmAdm* DmAdm;
