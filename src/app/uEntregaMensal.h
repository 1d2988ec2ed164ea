#pragma once
#include <QString>

#include <functional>

class MemTable;
class QObject;
class TDmLoja;

// The passes of the update page's delivery buttons over the ticked rows of
// the ledger's current view ("Gerar", "Compactar", "Enviar"). Each stops at
// the first row whose operation answers false, with its message, and saves
// the configuration file only after a full pass. The ledger goes back to the
// row it was on.
class TEntregaMensal {
public:
    explicit TEntregaMensal(TDmLoja& dmLoja) : m_dmLoja(dmLoja) {}

    bool Gerar(QObject* pChamadoPeloForm, QString& pMsgErro);
    bool Compactar(QObject* pChamadoPeloForm, QString& pMsgErro);
    bool Enviar(QObject* pChamadoPeloForm, QString& pMsgErro);

    // The row a pass stopped at, as the user knows it ("loja 02 de 04/2025");
    // empty after a full pass.
    QString linhaInterrompida() const { return m_linhaInterrompida; }

private:
    using Operacao = std::function<bool(QString& pMsgErro, bool& pDbConnected)>;
    bool passar(QObject* pChamadoPeloForm, bool pSoExportadas, const Operacao& pOperacao, QString& pMsgErro);
    bool linhaEscolhida(bool pSoExportadas) const;

    QString descricaoDaLinha() const;

    TDmLoja& m_dmLoja;
    QString m_linhaInterrompida;
};
