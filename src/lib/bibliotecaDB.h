#pragma once
#include "platform/memtable/MemTable.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>

// ---------------------------------------------------------------------------
// In-memory table helpers
// ---------------------------------------------------------------------------

// An empty, closed table.
void CriaCds(std::unique_ptr<MemTable>& pCds);
// pCdsNovo gets the fields of pCdsBase (name, type, size; calculated ones as
// plain fields) and their display labels; with pCopiaDados the visible rows
// of pCdsBase are copied, otherwise it is opened empty. pCdsBase nullptr: an
// empty, closed table. Always true.
bool CriaCds(MemTable* pCdsBase, std::unique_ptr<MemTable>& pCdsNovo, bool pCopiaDados);

// Opens pCds if closed; with pLimparCds deletes every row and removes the
// filter; always removes the sort order.
void DbAbrirCds(MemTable& pCds, bool pLimparCds);
// Open table only: a blank filter switches filtering off, any other is set
// (as given) and switched on. Always true.
bool DbCdsFilter(MemTable& pCds, const QString& pFilter);
bool DbExisteCampo(const MemTable& pCds, const QString& pNameField);

// Appends every row visible in pCdsOrigem to pCdsDestino (emptied first with
// pLimparCds); the destination ends on its first row, the source on the row
// it was on, also after an error.
void DbCdsParaCds(MemTable& pCdsOrigem, MemTable& pCdsDestino, bool pLimparCds);
// Copies the current row field by field (by name, any case) into a new row
// (pRegNew) or into the destination's current row; posts with pRegAutoPost.
void DbCdsParaCds_Ln(MemTable& pCdsOrigem, MemTable& pCdsDestino, bool pRegNew, bool pRegAutoPost);

// ---------------------------------------------------------------------------
// SQL literals
// ---------------------------------------------------------------------------

// Shortest general form (up to 15 significant digits), "." as decimal
// separator whatever the locale, no grouping: 3 -> "3", 1234.5 -> "1234.5".
QString DbRealParaSql(double pNumero);
// "dd.mm.yyyy"; the time part is ignored.
QString DbDataParaSql(const QDate& pData);
QString DbDataParaSql(const QDateTime& pData);
// The same in single quotes: '30.04.2025'.
QString DbDataParaSqlAsp(const QDate& pData);
QString DbDataParaSqlAsp(const QDateTime& pData);
// The one quoting routine for text literals: single quotes around, inner
// quotes doubled.
QString DbTextoParaSqlAsp(const QString& pTexto);

// ---------------------------------------------------------------------------
// Queries, statements and transactions
// ---------------------------------------------------------------------------

class FbConnection;
class FbQuery;
class FbTransaction;

// A transaction on pConnection whose close without commit rolls back (retaining).
bool CriaTransaction(FbConnection& pConnection, std::unique_ptr<FbTransaction>& pTransaction);
// With a transaction the caller commits; without one every statement commits by itself.
bool CriaQuery(FbConnection& pConnection, std::unique_ptr<FbQuery>& pQuery, FbTransaction* pTransaction);
// Starts the transaction when it is not active; answers whether it is.
bool DbTransactionAbrir(FbTransaction& pTransaction);

// Opens sSql on pQuery: true when it gave at least one row. A failure is
// written to the SQL log, translated, shown when pShowErro, ends the program
// when pApplicationCloseOnErro, and always leaves through the silent abort.
bool DbQryAbrir(FbQuery& pQuery, const QString& sSql, bool pFetchedAll, bool pThread,
    bool pApplicationCloseOnErro, bool pShowErro);
// The same policy for a select that failed elsewhere (a forward-only cursor):
// logs sSql, translates pErro, shows it when pShowErro, leaves by the silent abort.
[[noreturn]] void DbQryRelatarErro(const QString& sSql, const QString& pErro, bool pThread,
    bool pApplicationCloseOnErro, bool pShowErro);
// Executes a statement with the same error policy; a duplicate key with
// pApplicationCloseOnErro answers false ("Dados já importados.") instead.
bool DbExecSQLBanco(FbQuery& pIBCQuery, const QString& sSql, bool pThread, bool pApplicationCloseOnErro,
    bool pShowErro);
bool DbExecSQLBanco(FbQuery& pIBCQuery, bool pThread, bool pApplicationCloseOnErro, bool pShowErro);

bool DbExisteCampo(const FbQuery& pIBCQuery, const QString& pNameField);
// Appends every row of the open query (from its first) to the table.
void DbQrueyParaCds(FbQuery& pQryOrigem, MemTable& pCdsDestino, bool pLimparCds);
// Appends the query's current row and posts it.
void DbQrueyParaCds_Ln(FbQuery& pQryOrigem, MemTable& pCdsDestino);

// <Raiz>/Log/<YYYY-MM> of the month of pData: where every log of the program goes.
QString DbPastaDoLog(const QDate& pData);
// Full name of the SQL log for a failure happening now; when a log of that
// name exists, the failure's own log gets a numbered name beside it.
QString DbSqlLogArquivo();
