#pragma once
#include <QString>
#include <QStringList>

class FbQuery;

// Candidate client library files, in the order they are tried.
QStringList DbFbClientCandidatos();
// The first candidate that exists, or empty (the connection then uses the
// system's default client).
QString DbFbPathClientDLL();
// True when the table or view pTableName has the column pFieldName. Leaves
// pQuery open on its count; a failure ends the program (close-on-error).
bool DbFbExisteField(FbQuery& pQuery, const QString& pTableName, const QString& pFieldName);
