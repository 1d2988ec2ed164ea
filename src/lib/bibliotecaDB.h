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
