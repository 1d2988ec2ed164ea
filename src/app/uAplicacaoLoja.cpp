/*
 * Applies a list of pending scripts to one store database, recording each outcome in m_resultado
 * and in the administration database. aplicar connects, then aplicarConectada opens the
 * transaction, stops when other users are attached, and runs the scripts in order. aplicarScript
 * executes one script, stamps Param01.DbVersao and commits. The first failure undoes the open work
 * and stops the list, so later scripts are not tried. m_resultado is reset on each call and shared
 * by every step. The store connection is dropped when aplicar returns.
 */
#include "app/uAplicacaoLoja.h"

#include "lib/biblioteca.h"
#include "lib/bibliotecaDB.h"
#include "lib/bibliotecaWindows.h"
#include "platform/SilentAbort.h"
#include "platform/firebird/FbConnection.h"
#include "platform/firebird/FbQuery.h"
#include "platform/firebird/FbTransaction.h"

#include <QElapsedTimer>
#include <QScopeGuard>

TAplicacaoLoja::TAplicacaoLoja(FbConnection& loja, FbTransaction& transacao, FbQuery& query, FbConnection& adm,
    TLojaIdentidade identidade)
    : m_loja(loja), m_transacao(transacao), m_query(query), m_adm(adm), m_identidade(std::move(identidade))
{
}

TAplicacaoResultado TAplicacaoLoja::aplicar(const QList<TScriptPendente>& scripts)
{
    // Cleared first, because every helper below writes into this same member.
    m_resultado = {};
    QElapsedTimer relogio;
    relogio.start();
    // The guard disconnects on every way out, including the early return after a failed connect.
    // The disconnect before connecting drops any attachment left by an earlier call.
    const auto desconectar = qScopeGuard([this] { m_loja.disconnect(); });
    m_loja.disconnect();
    try {
        m_loja.connect();
    } catch (const std::exception& e) {
        // A store that went away since the search fails alone: the others
        // still get their scripts, and the retry tries it again.
        qWarning("store connection failed: %s", e.what());
        m_resultado.falhou = true;
        m_resultado.erroConexao = errorText(e);
        m_resultado.milissegundos = relogio.elapsed();
        return m_resultado;
    }
    // A std::exception from the connected work, for example while opening the transaction, becomes
    // the unsaved result and the open work is undone; falhou is not set here.
    try {
        aplicarConectada(scripts);
    } catch (const std::exception& e) {
        m_resultado.resultadoNaoGravado = errorText(e);
        desfazerTrabalho();
    }
    m_resultado.milissegundos = relogio.elapsed();
    return m_resultado;
}

void TAplicacaoLoja::aplicarConectada(const QList<TScriptPendente>& scripts)
{
    DbTransactionAbrir(m_transacao);
    // With other users attached, nothing runs and falhou stays false, so comOutrosUsuarios is what
    // tells the caller.
    if (outrosUsuariosConectados()) {
        m_resultado.comOutrosUsuarios = true;
        return;
    }
    // Optional hooks: antesDosScripts runs once before the first script, and aposScript runs after
    // each committed script.
    if (antesDosScripts)
        antesDosScripts();
    for (const TScriptPendente& pendente : scripts) {
        if (!aplicarScript(pendente)) {
            m_resultado.falhou = true;
            return;
        }
        if (aposScript)
            aposScript();
    }
}

bool TAplicacaoLoja::aplicarScript(const TScriptPendente& pendente)
{
    // scriptExecutar has already recorded the failure in both places, so only the undo remains.
    if (!scriptExecutar(pendente.script, pendente.versao)) {
        desfazerTrabalho();
        return false;
    }
    try {
        m_transacao.commitRetaining();
    } catch (const std::exception& e) {
        // The row already says "S", but the store kept its old version.
        registrarFalhaDoCommit(e, pendente.versao);
        desfazerTrabalho();
        return false;
    }
    return true;
}

void TAplicacaoLoja::registrarFalhaDoCommit(const std::exception& erro, const QString& versao)
{
    const QString texto = errorText(erro) + QStringLiteral("\r\n\r\ncommit");
    if (!m_resultado.scripts.isEmpty())
        m_resultado.scripts.last() = {versao, false, texto};
    try {
        // The Update or Insert matches on Versao, IpInternet, DbServidor and DbPath, so this "N"
        // row replaces the "S" row written just before. If this write throws, its error is kept as
        // the unsaved result instead.
        versaoAtualizadoAdd(false, texto, versao);
    } catch (const std::exception& e) {
        m_resultado.resultadoNaoGravado = errorText(e);
    }
}

// Undoes the store's open work. On a connection that died the server drops
// that work by itself: the attachment is let go so that the run goes on.
void TAplicacaoLoja::desfazerTrabalho()
{
    try {
        if (m_transacao.active())
            m_transacao.rollbackRetaining();
    } catch (const std::exception& e) {
        qWarning("rollback on the store failed: %s", e.what());
        m_transacao.connection().disconnect();
    }
}

bool TAplicacaoLoja::outrosUsuariosConectados()
{
    // forcarAtualizacao skips the check, so scripts run even with others attached.
    if (forcarAtualizacao)
        return false;
    try {
        // The server lists its own workers (garbage collector, cache writer)
        // there too; only user attachments count.
        const bool temSystemFlag = DbQryAbrir(m_query,
            QStringLiteral("select 1 from Rdb$Relation_Fields\r\n"
                           "where (Rdb$Relation_Name='MON$ATTACHMENTS')\r\n"
                           "  and (Rdb$Field_Name='MON$SYSTEM_FLAG')"),
            false, emThread, false, false);
        const QString sql = QStringLiteral("select count(*) as Qt from mon$attachments\r\n"
                                           "where (mon$attachment_id<>current_connection)")
            + ifthen(temSystemFlag, QStringLiteral(" and (mon$system_flag = 0)"), QString());
        // When the count query is not opened, the answer is true and no script runs. Any exception
        // answers false, and the scripts run.
        if (!DbQryAbrir(m_query, sql, false, emThread, false, false))
            return true;
        return m_query.value(QStringLiteral("Qt")).toLongLong() != 0;
    } catch (const std::exception&) {
        return false;
    }
}

// Runs the script, then stamps Param01.DbVersao with the version. Returns true only when both
// statements succeed. A script whose text contains both PARAM01 and DBVERSAO, in any case, is
// committed before the stamp.
bool TAplicacaoLoja::scriptExecutar(const QString& script, const QString& versao)
{
    bool resultado = false;
    QString textoErro;
    // Holds the statement being run, so the error text ends with either the script or the version
    // update, whichever threw.
    QString comandoAtual = script;
    try {
        if (DbExecSQLBanco(m_query, script, emThread, false, false)) {
            const QString maiusculo = script.toUpper();
            if (maiusculo.contains(QStringLiteral("PARAM01")) && maiusculo.contains(QStringLiteral("DBVERSAO")))
                m_transacao.commitRetaining();
            comandoAtual = QStringLiteral("update Param01 set DbVersao=") + DbTextoParaSqlAsp(versao);
            resultado = DbExecSQLBanco(m_query, comandoAtual, emThread, false, false);
        }
    } catch (const std::exception& e) {
        textoErro = errorText(e) + QStringLiteral("\r\n\r\n") + comandoAtual;
    }
    // Every attempt, good or failed, is appended here and written to the administration database.
    // If that write throws, the exception reaches aplicar's handler.
    m_resultado.scripts.append({versao, resultado, textoErro});
    versaoAtualizadoAdd(resultado, textoErro, versao);
    return resultado;
}

// Writes one row per version, machine IP, server and path into DbVersaoAtualizado through a fresh
// query on the administration connection. The row carries the server's current timestamp and "S"
// or "N". A later attempt with the same key overwrites it.
bool TAplicacaoLoja::versaoAtualizadoAdd(bool atualizou, const QString& msg, const QString& versao)
{
    const QStringList valores{DbTextoParaSqlAsp(versao), DbTextoParaSqlAsp(WinIpInternet()),
        DbTextoParaSqlAsp(WinMacAddress()), DbTextoParaSqlAsp(m_identidade.nome),
        DbTextoParaSqlAsp(m_identidade.servidor), DbTextoParaSqlAsp(m_identidade.path),
        QStringLiteral("Cast('Now' as timestamp)"),
        DbTextoParaSqlAsp(ifthen(atualizou, QStringLiteral("S"), QStringLiteral("N"))), DbTextoParaSqlAsp(msg)};
    const QString sql = QStringLiteral("Update or Insert Into DbVersaoAtualizado \r\n"
                                       "        (Versao, IpInternet, MacAddress, AliasName, DbServidor, DbPath, DataHora, "
                                       "Atualizado, Erro)\r\n VALUES (")
        + valores.join(QStringLiteral(", ")) + QStringLiteral(")\r\nMATCHING (Versao, IpInternet, DbServidor, DbPath)");
    std::unique_ptr<FbQuery> query;
    CriaQuery(m_adm, query, nullptr);
    return DbExecSQLBanco(*query, sql, emThread, false, false);
}
