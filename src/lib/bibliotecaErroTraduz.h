#pragma once
#include <QString>

// Support telephone shown after "Telefone: " in the column-not-found message.
inline const QString ECF_DESENV_TELEFONE = QStringLiteral("(11) 4000-0000");

// English error text of the database, data, window or mail layer in, the text
// to show out. Never fails; an unrecognised text comes back with only the
// user-exception header lines removed.
QString MessageTraduz(const QString& pMessage);

// Label of a table or key name (compared in upper case); unknown names come back unchanged.
QString TabelaTraduz(const QString& pNomeTabela);
QString ChaveTraduz(const QString& pNomeChave);
