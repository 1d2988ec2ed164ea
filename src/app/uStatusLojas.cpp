/*
 * Implements the read-only status command. It runs the script search with delivery work turned off
 * and gathers each connection's version, error and pending scripts. The result is printed to
 * stdout as Portuguese lines or as JSON, and an exit code is derived from it. ExecutarStatus
 * drives the steps in order: StatusColetar walks the connection list after the search,
 * StatusLinhas or StatusJson format the result, and StatusCodigo decides the code.
 */
#include "app/uStatusLojas.h"

#include "app/uAtualizacaoBancos.h"
#include "app/uExecucao.h"
#include "data/uDmLoja.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

QList<TStatusLoja> StatusColetar(TDmLoja& dmLoja, const TAtualizacaoBancos& pesquisa)
{
    MemTable& conexoes = dmLoja.cdsCfgConexao;
    QList<TStatusLoja> lojas;
    for (conexoes.first(); !conexoes.eof(); conexoes.next()) {
        TStatusLoja loja;
        // Moving to each row makes that connection current. The identity, version and pending
        // scripts are read from pesquisa while that row is current.
        loja.identidade = pesquisa.identidadeAtual();
        // simplified folds line breaks and runs of blanks, so a multi-line server error fits on
        // one output line.
        loja.erro = conexoes.fieldByName(QStringLiteral("MsgErro")).asString().simplified();
        loja.versao = pesquisa.versaoPesquisada(loja.identidade.nr);
        for (const TScriptPendente& script : pesquisa.scriptsPendentesAtuais())
            loja.pendentes.append(script.versao);
        lojas.append(loja);
    }
    // Leaves the list on its first row once the walk is done.
    conexoes.first();
    return lojas;
}

namespace {
QString situacao(const TStatusLoja& loja)
{
    // A connection error takes precedence, and the version and pending scripts are then not shown.
    if (!loja.erro.isEmpty())
        return QStringLiteral("não foi possível conectar: ") + loja.erro;
    const QString versao = loja.versao.isEmpty() ? QStringLiteral("versão não registrada")
                                                 : QStringLiteral("versão ") + loja.versao;
    if (loja.pendentes.isEmpty())
        return versao + QStringLiteral("; nenhum script pendente");
    // With pending ["1.1", "1.2", "1.3"] this gives "3 script(s) pendente(s), de 1.1 a 1.3". The
    // list is in version order, so first and last are the lowest and highest pending versions.
    return versao
        + QStringLiteral("; %1 script(s) pendente(s), de %2 a %3")
              .arg(loja.pendentes.size())
              .arg(loja.pendentes.first(), loja.pendentes.last());
}

void escrever(FILE* saida, const QString& texto)
{
    std::fputs(texto.toUtf8().constData(), saida);
    // Flushed after each write, so the output appears at once even when stdout is a pipe.
    std::fflush(saida);
}
}

QStringList StatusLinhas(const QList<TStatusLoja>& lojas)
{
    QStringList linhas;
    for (const TStatusLoja& loja : lojas)
        linhas.append(QStringLiteral("Nr %1 \"%2\": ").arg(loja.identidade.nr).arg(loja.identidade.nome)
            + situacao(loja));
    return linhas;
}

QJsonDocument StatusJson(const QList<TStatusLoja>& lojas, int codigoSaida)
{
    QJsonArray itens;
    for (const TStatusLoja& loja : lojas)
        itens.append(QJsonObject{{QStringLiteral("nr"), loja.identidade.nr},
            {QStringLiteral("nome"), loja.identidade.nome}, {QStringLiteral("servidor"), loja.identidade.servidor},
            {QStringLiteral("path"), loja.identidade.path}, {QStringLiteral("alcancada"), loja.erro.isEmpty()},
            {QStringLiteral("versao"), loja.versao}, {QStringLiteral("erro"), loja.erro},
            {QStringLiteral("pendentes"), static_cast<int>(loja.pendentes.size())},
            {QStringLiteral("primeiraPendente"), loja.pendentes.value(0)},
            {QStringLiteral("ultimaPendente"), loja.pendentes.isEmpty() ? QString() : loja.pendentes.last()}});
    return QJsonDocument(QJsonObject{{QStringLiteral("codigoSaida"), codigoSaida}, {QStringLiteral("lojas"), itens}});
}

int StatusCodigo(const QList<TStatusLoja>& lojas)
{
    // The first store with an error or a pending script decides the code. An empty list gives
    // csConcluida.
    for (const TStatusLoja& loja : lojas)
        if (!loja.erro.isEmpty() || !loja.pendentes.isEmpty())
            return csLojasComFalha;
    return csConcluida;
}

int ExecutarStatus(bool json)
{
    // The IP echo page is not needed: nothing is recorded.
    if (!ConfiguracoesUtilizaveis(false))
        return csEncerradaAntes;
    TDadosPrograma dados;
    TAtualizacaoBancos pesquisa(dados.loja, dados.adm);
    // Delivery work is turned off, so only versions and pending scripts are looked up.
    pesquisa.comEntrega = false;
    pesquisa.paralelo = settings().execucaoParalelo;
    QList<TStatusLoja> lojas;
    bool configurado = false;
    const bool concluida = runGuarded([&] {
        // Only a start-up that leads to the update page counts as configured; any other page ends
        // the run before the search.
        configurado = IniciarDados(nullptr) == TFrmPrincipalTela::tDbAtualizacao;
        if (!configurado)
            return;
        pesquisa.DbPesquisarScript();
        lojas = StatusColetar(dados.loja, pesquisa);
    });
    // Each of these cases returns csEncerradaAntes without printing anything.
    if (!concluida || !configurado || terminationRequested())
        return csEncerradaAntes;
    // Computed before printing, so the JSON carries the same code the process returns.
    const int codigo = StatusCodigo(lojas);
    if (json)
        escrever(stdout, QString::fromUtf8(StatusJson(lojas, codigo).toJson(QJsonDocument::Indented)));
    else if (lojas.isEmpty())
        escrever(stdout, QStringLiteral("Nenhum banco configurado.\n"));
    else
        escrever(stdout, StatusLinhas(lojas).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return codigo;
}
