#pragma once
#include <QString>

class QObject;
class TDmLoja;
struct XmlLojaContador;
struct XmlMesLoja;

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

    bool PathXml(QString& pPath);
    // Only an exported row has files to pack or send.
    bool Exportado(QString& pMsgErro) const;
    bool Exportar(QString& pMsgErro);
    bool Compactar(QString& pZipFile, QString& pMsgErro);
    bool EnviarEmail(QString& pMsgErro);

private:
    XmlMesLoja mesLoja() const;
    int conexaoNr() const;
    // The start month's stores already in the ledger, as a list of SQL literals.
    QString lojasComMesInicial();
    void mesInicialAcrescentar(const QString& pCodLoja);
    void entregaAutomatica(QObject* pChamadoPeloForm, QString& pMsgErro, bool& pDbConnected);
    QString situacao() const;
    bool lojaDaLinha(XmlLojaContador& pLoja);
    void marcar(const QString& pCampo);

    TDmLoja& m_dm;
};
