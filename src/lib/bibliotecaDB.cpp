/*
 * Links Firebird queries, in-memory tables and the user: it builds and fills MemTable copies,
 * writes values as SQL literals, and runs queries and statements under one shared error policy.
 * Rows are copied one at a time by DbCdsParaCds_Ln or copiarLinhaDaQuery, which match fields by
 * name and skip calculated ones, while the busy display is on; the source is put back on its row
 * afterwards. A failed query or statement takes a common path: its SQL goes to a numbered log in
 * the month's log folder, the message is translated by MessageTraduz and shown, the program may be
 * asked to end, and control leaves by Abort. SilentAbort is rethrown unchanged, not logged.
 */
#include "lib/bibliotecaDB.h"

#include "lib/biblioteca.h"
#include "lib/bibliotecaArquivoTexto.h"
#include "lib/bibliotecaDisco.h"
#include "lib/bibliotecaErroTraduz.h"
#include "lib/bibliotecaFormsDialogs.h"
#include "lib/bibliotecaTeclas.h"
#include "lib/ufrmAguarde.h"
#include "platform/Restaurar.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/firebird/FbQuery.h"
#include "platform/firebird/FbTransaction.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QScopeGuard>
#include <QTime>


// ---------------------------------------------------------------------------
// In-memory table helpers
// ---------------------------------------------------------------------------

void CriaCds(std::unique_ptr<MemTable>& pCds)
{
    pCds = std::make_unique<MemTable>();
}

bool CriaCds(MemTable* pCdsBase, std::unique_ptr<MemTable>& pCdsNovo, bool pCopiaDados)
{
    // The new table is created first, so a null pCdsBase still leaves the caller with a fresh,
    // closed table.
    CriaCds(pCdsNovo);
    if (!pCdsBase)
        return true;
    for (int i = 0; i < pCdsBase->fieldCount(); ++i) {
        const MemField& f = pCdsBase->field(i);
        // Fields are added while the table is still closed; DbCdsParaCds or DbAbrirCds below opens
        // it.
        pCdsNovo->addField(f.name(), f.type(), f.size());
    }
    if (pCopiaDados)
        DbCdsParaCds(*pCdsBase, *pCdsNovo, true);
    else
        DbAbrirCds(*pCdsNovo, true);
    // Labels are copied by position, which lines up because the fields were added above in
    // pCdsBase's order.
    for (int i = 0; i < pCdsBase->fieldCount(); ++i)
        pCdsNovo->field(i).setDisplayLabel(pCdsBase->field(i).displayLabel());
    return true;
}

void DbAbrirCds(MemTable& pCds, bool pLimparCds)
{
    if (!pCds.isActive())
        pCds.open();
    if (pLimparCds) {
        pCds.clearRows();
        // Clearing the rows alone would leave an old filter in force on the emptied table; the
        // blank filter switches it off.
        DbCdsFilter(pCds, QString());
    }
    // The index field names are cleared whether or not the rows were kept, so rows show in
    // insertion order.
    pCds.setIndexFieldNames(QString());
}

bool DbCdsFilter(MemTable& pCds, const QString& pFilter)
{
    if (!pCds.isActive())
        return true;
    // One notice for the grids instead of one per step.
    pCds.disableControls();
    // The guard re-enables controls on each return and also when setFilter throws.
    const auto enable = qScopeGuard([&pCds] { pCds.enableControls(); });
    // Filtering goes off first; a blank filter leaves it off, and any other text turns it back on
    // only after the new text is set.
    pCds.setFiltered(false);
    if (pFilter.trimmed().isEmpty()) {
        pCds.setFilter(QString());
        return true;
    }
    pCds.setFilter(pFilter);
    pCds.setFiltered(true);
    return true;
}

bool DbExisteCampo(const MemTable& pCds, const QString& pNameField)
{
    return pCds.findField(pNameField) != nullptr;
}

void DbCdsParaCds_Ln(MemTable& pCdsOrigem, MemTable& pCdsDestino, bool pRegNew, bool pRegAutoPost)
{
    if (pRegNew)
        pCdsDestino.append();
    else
        pCdsDestino.edit();
    for (int i = 0; i < pCdsDestino.fieldCount(); ++i) {
        MemField& destino = pCdsDestino.field(i);
        // Source fields with no same-named destination field are ignored. Destination fields the
        // source lacks keep their value, which in a new row is the default.
        if (destino.isCalculated())
            continue;
        if (const MemField* origem = pCdsOrigem.findField(destino.name()))
            destino.setValue(origem->value());
    }
    if (pRegAutoPost)
        pCdsDestino.post();
}

namespace {

// Walks the source from first to eof, so only the rows its current filter lets through are copied.
// The source is left at its end, and the caller moves it back.
void copyVisibleRows(MemTable& origem, MemTable& destino, bool limpar)
{
    DbAbrirCds(destino, limpar);
    origem.first();
    while (!origem.eof()) {
        DbCdsParaCds_Ln(origem, destino, true, true);
        origem.next();
    }
    destino.first();
}

} // namespace

void DbCdsParaCds(MemTable& pCdsOrigem, MemTable& pCdsDestino, bool pLimparCds)
{
    MostrarOcupado(true);
    // A recNo of 0 or less is not put back afterwards.
    const int recNo = pCdsOrigem.recNo();
    auto restore = [&] {
        if (pCdsOrigem.isActive() && recNo > 0)
            pCdsOrigem.setRecNo(recNo);
        MostrarOcupado(false);
    };
    try {
        copyVisibleRows(pCdsOrigem, pCdsDestino, pLimparCds);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // Pending events are processed only after a copy that succeeded.
    ui().processEvents();
}

// ---------------------------------------------------------------------------
// SQL literals
// ---------------------------------------------------------------------------

QString DbRealParaSql(double pNumero)
{
    // QString::number never groups digits and always writes '.'.
    return QString::number(pNumero, 'g', 15);
}

QString DbDataParaSql(const QDate& pData)
{
    return pData.toString(QStringLiteral("dd.MM.yyyy"));
}

QString DbDataParaSql(const QDateTime& pData)
{
    return DbDataParaSql(pData.date());
}

QString DbDataParaSqlAsp(const QDate& pData)
{
    return DbTextoParaSqlAsp(DbDataParaSql(pData));
}

QString DbDataParaSqlAsp(const QDateTime& pData)
{
    return DbDataParaSqlAsp(pData.date());
}

QString DbTextoParaSqlAsp(const QString& pTexto)
{
    QString quoted = pTexto;
    // Example: O'Brien becomes 'O''Brien'. The doubled quote keeps the literal from ending early.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// ---------------------------------------------------------------------------
// Queries, statements and transactions
// ---------------------------------------------------------------------------

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// A failed connect names the host; a connection broken later reaches this
// client only as the failed read or write.
bool conexaoPerdida(const QString& erro)
{
    return erro.contains(QStringLiteral("Unable to complete network request to host"))
        || erro.contains(QStringLiteral("Error reading data from the connection"))
        || erro.contains(QStringLiteral("Error writing data to the connection"));
}

// The text as a list of lines gives it back: every line (CR, LF or CRLF
// ended) followed by CRLF; a final line break adds no empty line.
QString linhasComCrLf(const QString& texto)
{
    QString linhas = texto;
    // CRLF is turned into LF first so it does not count as two breaks; lone CRs then become LF
    // too. Example: "a\r\nb\rc\n" gives "a\nb\nc\n", then "a\nb\nc" after the chop, then
    // "a\r\nb\r\nc\r\n".
    linhas.replace(kCrLf, QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Empty text stays empty rather than becoming a lone CRLF.
    if (linhas.isEmpty())
        return linhas;
    if (linhas.endsWith(QLatin1Char('\n')))
        linhas.chop(1);
    return linhas.split(QLatin1Char('\n')).join(kCrLf) + kCrLf;
}

QString pastaDoLog()
{
    return DbPastaDoLog(DataConfirmada);
}

// Answers the log's name. Every failure keeps its own log, so one in the same
// second gets a numbered name. Without its folder no file is tried: the
// folder's message already gave the reason.
QString gravarLogSql(const QString& sql)
{
    const QString arquivo = DbSqlLogArquivo();
    // The folder is made with all missing levels and five retries; on failure DiretorioCriar has
    // already shown the error and asked the program to end. The planned name is still answered so
    // the message can name it.
    if (!DiretorioCriar(pastaDoLog(), true, true, 5))
        return arquivo;
    const QString gravado = GravaArquivoTextoNovo(arquivo, sql, true);
    // An empty answer from GravaArquivoTextoNovo means the write failed; the planned name stands
    // in for it.
    return gravado.isEmpty() ? arquivo : gravado;
}

QString mensagemConexaoPerdida(const QString& traduzida)
{
    return traduzida + kCrLf + kCrLf + QStringLiteral("O sistema será fechado,") + kCrLf
        + QStringLiteral("abra o sistema novamente.");
}

QString mensagemGeral(const QString& logArquivo, const QString& traduzida)
{
    return QStringLiteral("Não foi possível executar uma query,\r\ninforme a equipe de desenvolvimento e passe o log \r\n\"")
        + logArquivo + QStringLiteral("\"") + kCrLf + QStringLiteral("para análise.") + kCrLf + kCrLf + traduzida;
}

void prepararRelatoDoErro(bool pThread)
{
    if (!pThread)
        AtivaOcupado(false, QString(), -1, 0);
}

void trazerAoPrimeiroPlano()
{
    ui().processEvents();
    ui().bringMainWindowToFront();
}

// Cursor back to default when leaving, also through an exception.
auto cursorPadraoAoSair(bool ativo)
{
    // ativo is captured by value, so the guard decides when it is made, not when it runs.
    return qScopeGuard([ativo] {
        if (ativo)
            ui().setCursor(UiCursor::Default);
    });
}

// The common end of a failed query or statement (not the duplicate key).
[[noreturn]] void relatarEAbortar(const QString& erro, const QString& logArquivo, bool pApplicationCloseOnErro,
    bool pShowErro)
{
    const QString traduzida = MessageTraduz(erro);
    // A lost connection tells the user to reopen the program and names no log; any other error
    // points to the log file.
    const QString mensagem = conexaoPerdida(erro) ? mensagemConexaoPerdida(traduzida)
                                                  : mensagemGeral(logArquivo, traduzida);
    TecladoDesabilitar(false);
    if (pShowErro)
        Erro(mensagem);
    if (pApplicationCloseOnErro)
        requestTermination(true);
    // Abort is the last step of a [[noreturn]] function. Termination is only requested before it,
    // and control still leaves by exception.
    Abort(erro);
}

void copiarLinhaDaQuery(FbQuery& origem, MemTable& destino)
{
    destino.append();
    for (int i = 0; i < destino.fieldCount(); ++i) {
        MemField& campo = destino.field(i);
        if (campo.isCalculated())
            continue;
        // A negative index means the query has no such column; that field keeps its default in the
        // new row.
        const int indice = origem.fieldIndex(campo.name());
        if (indice >= 0)
            campo.setValue(origem.value(indice));
    }
    // Each row is posted before the next one is appended.
    destino.post();
}
}

QString DbPastaDoLog(const QDate& pData)
{
    // The month folder is yyyy-MM, zero-padded, under the root's Log folder, with native
    // separators.
    return QDir::toNativeSeparators(settings().pastaRaiz) + QDir::separator() + QStringLiteral("Log")
        + QDir::separator() + pData.toString(QStringLiteral("yyyy-MM"));
}

QString DbSqlLogArquivo()
{
    // The name is built from the DataConfirmada day and the current time to the second, so two
    // failures in the same second share a name; gravarLogSql then writes a numbered file beside
    // it.
    return pastaDoLog() + QDir::separator() + DataConfirmada.toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral("_") + QTime::currentTime().toString(QStringLiteral("HHmmss")) + QStringLiteral("_SQL.LOG");
}

bool CriaTransaction(FbConnection& pConnection, std::unique_ptr<FbTransaction>& pTransaction)
{
    pTransaction = std::make_unique<FbTransaction>(pConnection);
    // With this close action, closing without a commit rolls back the work but keeps the
    // transaction context.
    pTransaction->setDefaultCloseAction(FbCloseAction::RollbackRetaining);
    return true;
}

bool CriaQuery(FbConnection& pConnection, std::unique_ptr<FbQuery>& pQuery, FbTransaction* pTransaction)
{
    pQuery = std::make_unique<FbQuery>(pConnection, pTransaction);
    return true;
}

bool DbTransactionAbrir(FbTransaction& pTransaction)
{
    if (!pTransaction.active())
        pTransaction.start();
    // The answer is read back after start, so a start that leaves the transaction inactive without
    // throwing still answers false.
    return pTransaction.active();
}

bool DbQryAbrir(FbQuery& pQuery, const QString& sSql, bool pFetchedAll, bool pThread,
    bool pApplicationCloseOnErro, bool pShowErro)
{
    // The guard sets the cursor back to default on every exit, including when pThread left the
    // cursor untouched.
    const auto cursor = cursorPadraoAoSair(true);
    if (!pThread)
        ui().setCursor(UiCursor::SqlWait);
    try {
        pQuery.close();
        pQuery.setSql(sSql);
        pQuery.prepare();
        pQuery.open();
        if (pFetchedAll) {
            // Moving to the last row fetches every row, so the count below covers the whole
            // result; the query then goes back to its first row.
            pQuery.last();
            pQuery.first();
        }
        // A query that opens with no rows answers false. A failure never gets here, because it is
        // reported and aborted below.
        return pQuery.active() && pQuery.recordCount() > 0;
    } catch (const SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // DbQryRelatarErro never returns, so no return value is needed after it.
        DbQryRelatarErro(sSql, QString::fromUtf8(e.what()), pThread, pApplicationCloseOnErro, pShowErro);
    }
}

void DbQryRelatarErro(const QString& sSql, const QString& pErro, bool pThread, bool pApplicationCloseOnErro,
    bool pShowErro)
{
    prepararRelatoDoErro(pThread);
    // The cursor goes back to default before the log is written and the message is shown.
    ui().setCursor(UiCursor::Default);
    const QString log = gravarLogSql(sSql);
    trazerAoPrimeiroPlano();
    relatarEAbortar(pErro, log, pApplicationCloseOnErro, pShowErro);
}

bool DbExecSQLBanco(FbQuery& pIBCQuery, const QString& sSql, bool pThread, bool pApplicationCloseOnErro,
    bool pShowErro)
{
    // The query is closed before its SQL is replaced.
    pIBCQuery.close();
    pIBCQuery.setSql(sSql);
    return DbExecSQLBanco(pIBCQuery, pThread, pApplicationCloseOnErro, pShowErro);
}

bool DbExecSQLBanco(FbQuery& pIBCQuery, bool pThread, bool pApplicationCloseOnErro, bool pShowErro)
{
    const auto cursor = cursorPadraoAoSair(!pThread);
    if (!pThread)
        ui().setCursor(UiCursor::SqlWait);
    try {
        pIBCQuery.execute();
        return true;
    } catch (const SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        prepararRelatoDoErro(pThread);
        const QString erro = QString::fromUtf8(e.what());
        MostrarOcupado(false);
        // The statement is read back from the query and written to the log as CRLF lines.
        const QString log = gravarLogSql(linhasComCrLf(pIBCQuery.sql()));
        trazerAoPrimeiroPlano();
        // A duplicate key is handled apart only when the text is not also a lost connection. With
        // pApplicationCloseOnErro the caller gets false and the program goes on; otherwise it
        // aborts at once, and the log written above is not mentioned.
        if (!conexaoPerdida(erro)
            && erro.contains(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint"))) {
            const QString mensagem = MessageTraduz(erro) + kCrLf + QStringLiteral("Dados já importados.");
            if (pShowErro)
                Erro(mensagem);
            if (pApplicationCloseOnErro)
                return false;
            Abort(erro);
        }
        relatarEAbortar(erro, log, pApplicationCloseOnErro, pShowErro);
    }
}

bool DbExisteCampo(const FbQuery& pIBCQuery, const QString& pNameField)
{
    return pIBCQuery.hasField(pNameField);
}

void DbQrueyParaCds_Ln(FbQuery& pQryOrigem, MemTable& pCdsDestino)
{
    copiarLinhaDaQuery(pQryOrigem, pCdsDestino);
}

void DbQrueyParaCds(FbQuery& pQryOrigem, MemTable& pCdsDestino, bool pLimparCds)
{
    MostrarOcupado(true);
    // The query's row is kept so it can be restored after the copy.
    const int linhaOrigem = pQryOrigem.recNo();
    // Moving the query back may fetch rows, so it may fail: not in a destructor.
    executarERestaurar(
        [&] {
            DbAbrirCds(pCdsDestino, pLimparCds);
            // An empty query is not moved to its first row; the destination is still opened, or
            // cleared.
            if (pQryOrigem.recordCount() > 0) {
                pQryOrigem.first();
                while (!pQryOrigem.eof()) {
                    copiarLinhaDaQuery(pQryOrigem, pCdsDestino);
                    pQryOrigem.next();
                }
            }
            pCdsDestino.first();
            ui().processEvents();
        },
        [&] {
            // The guard switches the busy display off even when setRecNo throws.
            const auto ocupadoNaoMais = qScopeGuard([] { MostrarOcupado(false); });
            if (linhaOrigem > 0)
                pQryOrigem.setRecNo(linhaOrigem);
        });
}
