/*
 * Runs one of three data-module operations (export, compress, or send by e-mail) on each chosen
 * row of the sent-ledger table. It stops at the first failure and remembers a description of that
 * row. The configuration XML is saved only after every chosen row has succeeded, and the table's
 * current row is put back on every exit.
 */
#include "app/uEntregaMensal.h"

#include "data/uDmLoja.h"

#include <QScopeGuard>

bool TEntregaMensal::Gerar(QObject* pChamadoPeloForm, QString& pMsgErro)
{
    // Export takes every checked row; compress and send also require Gerado to be "S".
    return passar(pChamadoPeloForm, false,
        [this](QString& msg, bool& conectado) {
            return m_dmLoja.cdsCfgConexaoEnviado_Nota01Export(msg, conectado, true);
        },
        pMsgErro);
}

bool TEntregaMensal::Compactar(QObject* pChamadoPeloForm, QString& pMsgErro)
{
    return passar(pChamadoPeloForm, true,
        [this](QString& msg, bool& conectado) {
            QString zip;
            // The zip path the data module answers with is discarded here.
            return m_dmLoja.cdsCfgConexaoEnviado_Nota01Compactar(msg, conectado, zip, true);
        },
        pMsgErro);
}

bool TEntregaMensal::Enviar(QObject* pChamadoPeloForm, QString& pMsgErro)
{
    return passar(pChamadoPeloForm, true,
        [this](QString& msg, bool& conectado) {
            return m_dmLoja.cdsCfgConexaoEnviado_Nota01EnviarEmail(msg, conectado, true);
        },
        pMsgErro);
}

bool TEntregaMensal::linhaEscolhida(bool pSoExportadas) const
{
    const MemTable& enviado = m_dmLoja.cdsCfgConexaoEnviado;
    return enviado.fieldByName(QStringLiteral("Checar")).asBoolean()
        && (!pSoExportadas || enviado.fieldByName(QStringLiteral("Gerado")).asString() == QStringLiteral("S"));
}

QString TEntregaMensal::descricaoDaLinha() const
{
    const MemTable& enviado = m_dmLoja.cdsCfgConexaoEnviado;
    const auto campo = [&enviado](const char* nome) -> const MemField& { return enviado.fieldByName(QString::fromLatin1(nome)); };
    // The month is zero-padded to two digits, so Mes 3 gives "03".
    return QStringLiteral("loja %1 de %2/%3")
        .arg(campo("Loja").asString())
        .arg(campo("Mes").asInteger(), 2, 10, QLatin1Char('0'))
        .arg(campo("Ano").asInteger());
}

bool TEntregaMensal::passar(QObject* pChamadoPeloForm, bool pSoExportadas, const Operacao& pOperacao,
    QString& pMsgErro)
{
    pMsgErro.clear();
    // The interrupted row is cleared up front, so a description from an earlier pass does not
    // remain.
    m_linhaInterrompida.clear();
    MemTable& enviado = m_dmLoja.cdsCfgConexaoEnviado;
    const int linha = enviado.recNo();
    // An empty table succeeds without saving the configuration.
    if (enviado.isEmpty())
        return true;
    // The row is restored on both returns below, and only while it is still within the row count.
    const auto voltar = qScopeGuard([&enviado, linha] {
        if (linha <= enviado.recordCount())
            enviado.setRecNo(linha);
    });
    for (enviado.first(); !enviado.eof(); enviado.next()) {
        if (!linhaEscolhida(pSoExportadas))
            continue;
        bool conectado = false;
        // The connected flag is discarded; only the operation's answer decides whether the pass
        // stops.
        if (!pOperacao(pMsgErro, conectado)) {
            m_linhaInterrompida = descricaoDaLinha();
            return false;
        }
    }
    m_dmLoja.XmlConfigGrava(pChamadoPeloForm);
    return true;
}
