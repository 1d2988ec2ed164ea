#pragma once
#include "app/uAplicacaoLoja.h"

#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>

class TAtualizacaoBancos;
class TDmLoja;

// Where one configured store stands, as "pelstrom STATUS" shows it.
struct TStatusLoja {
    TLojaIdentidade identidade;
    QString versao;
    // The connection error; empty when the store was reached.
    QString erro;
    QStringList pendentes; // versions, in order
};

// After a search: every configured connection, in list order.
QList<TStatusLoja> StatusColetar(TDmLoja& dmLoja, const TAtualizacaoBancos& pesquisa);
// One Portuguese line per store.
QStringList StatusLinhas(const QList<TStatusLoja>& lojas);
QJsonDocument StatusJson(const QList<TStatusLoja>& lojas, int codigoSaida);
// 0 when every store was reached and nothing is pending, 2 otherwise.
int StatusCodigo(const QList<TStatusLoja>& lojas);

// "pelstrom STATUS [JSON]": the search only, read-only, no window. Answers
// the exit code (1 when settings, configuration or admin server are unusable).
int ExecutarStatus(bool json);
