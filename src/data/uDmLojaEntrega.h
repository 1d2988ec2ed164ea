#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class FbConnection;
class QObject;
class TDmLoja;
struct XmlLojaContador;
struct XmlMesLoja;

// What the search's delivery step reads from a store database, as plain rows
// (upper-case column names): a worker of the parallel run reads them, the
// main thread records them. A failed query leaves its message.
struct TEntregaLida {
    QString msgErroEmail;
    QList<QVariantMap> email;
    QString msgErroLojas;
    QList<QVariantMap> lojas; // the active stores with their accountants, by code
};
// Both queries on an open connection to the store; off the main thread.
TEntregaLida EntregaLer(FbConnection& pConexao);

// The work of the store module's delivery operations, run inside the frame
// of TDmLoja::DbLojaOperacao: on the current connection row, the ledger's
// current row and the open store connection. The export, archive and mail
// themselves are the delivery units'; this keeps the tables in step with them.
class TDmLojaEntrega {
public:
    explicit TDmLojaEntrega(TDmLoja& dm) : m_dm(dm) {}

    // The sender account into the connection row; false when there is none.
    bool EmailEmiPesquisa();
    // Replaces the connection's store list with its active stores; false
    // (the old list kept) when there is none.
    bool Loja01Alimenta();
    // Adds the start month for the active stores that lack it; false when
    // none was added. With automatic delivery on, delivers the month.
    bool NewMes(QObject* pChamadoPeloForm, QString& pMsgErro, bool& pDbConnected);
    // The same three from rows read elsewhere (TEntregaLida).
    bool EmailEmiGravar(const QList<QVariantMap>& pLinhas);
    bool Loja01Gravar(const QList<QVariantMap>& pLinhas);
    bool NewMesDasLojas(QObject* pChamadoPeloForm, const QList<QVariantMap>& pLojasAtivas, QString& pMsgErro,
        bool& pDbConnected);

    bool PathXml(QString& pPath);
    // Only an exported row has files to pack or send.
    bool Exportado(QString& pMsgErro) const;
    bool Exportar(QString& pMsgErro);
    bool Compactar(QString& pZipFile, QString& pMsgErro);
    bool EnviarEmail(QString& pMsgErro);

private:
    XmlMesLoja mesLoja() const;
    int conexaoNr() const;
    // The start month's stores already in the ledger.
    QStringList lojasComMesInicial();
    void entregarSeAutomatica(QObject* pChamadoPeloForm, QString& pMsgErro, bool& pDbConnected);
    void mesInicialAcrescentar(const QString& pCodLoja);
    void entregaAutomatica(QObject* pChamadoPeloForm, QString& pMsgErro, bool& pDbConnected);
    QString situacao() const;
    bool lojaDaLinha(XmlLojaContador& pLoja);
    void marcar(const QString& pCampo);

    TDmLoja& m_dm;
};
