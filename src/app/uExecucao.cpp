/*
 * Runs the program's start and its unattended run: it reads the configuration, checks the settings
 * and, when asked, the IP echo page, takes the run lock, keeps the run report and turns the
 * outcome into an exit code. ExecutarSemTela chains these steps in a fixed order: stop signals,
 * lock, settings, report, data modules, the guarded start and automatic run, then the report
 * written with the code from CodigoDeSaida. The failed-stores flag and the report are file-level
 * state shared by ExecutarAutomaticoEEncerrar, CodigoDeSaida and RelatorioExecucaoGravar.
 * ExecutarAutomaticoEEncerrar always ends by requesting termination and calling Abort.
 */
#include "app/uExecucao.h"

#include "app/bibliotecaParamDoExe.h"
#include "app/uAtualizacaoBancos.h"
#include "app/uRelatorioExecucao.h"
#include "lib/biblioteca.h"
#include "lib/bibliotecaFormsDialogs.h"
#include "lib/bibliotecaWindows.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/StopSignals.h"
#include "platform/TravaExecucao.h"
#include "platform/firebird/FbWatchdog.h"

#include <QScopeGuard>

#include <cstdio>

namespace {
// Set only by ExecutarAutomaticoEEncerrar; CodigoDeSaida reads it to choose between 0 and 2 once
// no early end applies.
bool vExecucaoComFalhas = false;
// Started by RelatorioExecucaoIniciar and written by RelatorioExecucaoGravar, which leaves it
// unwritten when it was never started.
TRelatorioExecucao vRelatorio;

void escreverNoErroPadrao(const QString& linha)
{
    // The line is converted to the local 8-bit encoding for the console, and a newline is added
    // after it.
    std::fprintf(stderr, "%s\n", linha.toLocal8Bit().constData());
}

// Without the public address no result row can be written, so every script
// applied would be undone again.
QString problemaDoIpEcho()
{
    // Any exception from WinIpInternet becomes the message; an empty answer means the page
    // replied.
    try {
        WinIpInternet();
        return {};
    } catch (const std::exception& e) {
        return QStringLiteral("A página de IP \"%1\" ([Internet] IpEcho) não respondeu: %2")
            .arg(settings().ipEcho, errorText(e));
    }
}
}

// The members are already built when this body runs, loja before adm because of their declaration
// order, so both globals point at live modules.
TDadosPrograma::TDadosPrograma()
{
    DmLoja = &loja;
    DmAdm = &adm;
}

TDadosPrograma::~TDadosPrograma()
{
    // Cleared before the members are destroyed, so no global is left pointing at a dead module.
    DmAdm = nullptr;
    DmLoja = nullptr;
}

TFrmPrincipalTela IniciarDados(QObject* pChamadoPeloForm)
{
    // The working date is today.
    DataConfirmada = QDate::currentDate();
    if (pParamHelp)
        Informacao(pChamadoPeloForm, QString::fromUtf8(TEXTO_AJUDA_PARAMETROS));
    // The quiet check (no form) only decides whether to read the file. The second check, with the
    // form, picks the page: the update page when the file exists, otherwise configuration.
    if (DmLoja->XmlConfigArquivoExiste(nullptr, false))
        DmLoja->XmlConfigLe(nullptr);
    return ifthen(DmLoja->XmlConfigArquivoExiste(pChamadoPeloForm, true), TFrmPrincipalTela::tDbAtualizacao,
        TFrmPrincipalTela::tConfig);
}

bool ConfiguracoesUtilizaveis(bool pVerificarIpEcho)
{
    // An empty text means no problem. The IP echo page is tried only when the settings themselves
    // pass.
    QString problema = settingsProblem();
    if (problema.isEmpty() && pVerificarIpEcho)
        problema = problemaDoIpEcho();
    if (problema.isEmpty())
        return true;
    Erro(problema + QStringLiteral("\r\nNenhum banco será atualizado até que isso seja corrigido."));
    return false;
}

int CodigoDeSaida(bool iniciouAteOFim)
{
    // A start that did not reach its end counts as an error only when no termination was
    // requested. A requested end goes on to 0 or 2.
    const bool erroEncerrou = !iniciouAteOFim && !terminationRequested();
    if (erroEncerrou || terminationAfterError() || FbWatchdog::stopped())
        return csEncerradaAntes;
    return vExecucaoComFalhas ? csLojasComFalha : csConcluida;
}

QString ArquivoTravaExecucao()
{
    // The lock sits in the application folder, so the window and an unattended run use the same
    // file.
    return appFolder() + QStringLiteral("/PelstromCfg.lock");
}

bool TravarExecucaoAutomatica(TravaExecucao& trava)
{
    // When the lock is refused, trava.erro() holds the reason printed below.
    if (trava.tentar(ArquivoTravaExecucao()))
        return true;
    escreverNoErroPadrao(QStringLiteral("Pelstrom: ") + trava.erro() + QStringLiteral(" Nada foi feito."));
    return false;
}

void RelatorioExecucaoIniciar()
{
    vRelatorio.iniciar();
}

int RelatorioExecucaoGravar(int codigoSaida)
{
    // A run that stopped before the report started, at the lock or the settings, keeps its code
    // and writes nothing.
    if (!vRelatorio.iniciado())
        return codigoSaida;
    try {
        const QString arquivo = vRelatorio.gravar(codigoSaida);
        // Flushed right away so the report's name is the last line a scheduler sees on standard
        // output.
        std::printf("Relatório da execução: %s\n", arquivo.toUtf8().constData());
        std::fflush(stdout);
        return codigoSaida;
    } catch (const std::exception& e) {
        escreverNoErroPadrao(QStringLiteral("Pelstrom: ") + errorText(e));
        // A failed write turns 0 into 2. Any other code is kept, since it already reports a
        // problem.
        return codigoSaida == csConcluida ? csLojasComFalha : codigoSaida;
    }
}

void ExecutarAutomaticoEEncerrar(TAtualizacaoBancos& atualizacao)
{
    // The start already said that the file is missing; a scheduler must
    // not read a run that updated nothing as a success.
    if (!DmLoja->XmlConfigArquivoExiste(nullptr, false)) {
        // A missing file ends the run as an error, through the request to end after an error,
        // before anything is searched.
        requestTermination(true);
        Abort();
    }
    // The report is attached only for this run. The scope guard detaches it when the scope is
    // left, so the update object never keeps this file's report after the run.
    atualizacao.setRelatorio(&vRelatorio);
    const auto semRelatorio = qScopeGuard([&atualizacao] { atualizacao.setRelatorio(nullptr); });
    atualizacao.ExecutarAutomatico();
    const QStringList falhas = atualizacao.LojasComFalha();
    for (const QString& falha : falhas)
        escreverNoErroPadrao(QStringLiteral("Pelstrom: ") + falha);
    // Any failed store raises the exit code to 2 in CodigoDeSaida.
    vExecucaoComFalhas = !falhas.isEmpty();
    // A normal end: termination requested without error, then Abort leaves the run.
    requestTermination();
    Abort();
}

namespace {
// Tests shorten the pause before the second attempt; the product keeps its own.
void pausaDoAmbiente(TAtualizacaoBancos& atualizacao)
{
    bool numero = false;
    // When the variable is missing or not a number, numero stays false. Example: "0" removes the
    // pause, while "abc" or "-5" keep the default.
    const int pausaMs = qEnvironmentVariableIntValue("PELSTROM_PAUSA_NOVA_TENTATIVA_MS", &numero);
    if (numero && pausaMs >= 0)
        atualizacao.pausaAntesDaNovaTentativaMs = pausaMs;
}
}

int ExecutarSemTela()
{
    // Stop signals are installed before the lock, so a stop is seen during the whole run.
    installStopSignals();
    TravaExecucao trava;
    // Exit 3: another run holds the lock, and nothing was read or touched.
    if (!TravarExecucaoAutomatica(trava))
        return csOutraExecucao;
    // Exit 1 comes before the report starts, so no report is written for bad settings.
    if (!ConfiguracoesUtilizaveis(true))
        return csEncerradaAntes;
    RelatorioExecucaoIniciar();
    TDadosPrograma dados;
    // dados is declared first, so both modules outlive atualizacao, which works on them.
    TAtualizacaoBancos atualizacao(dados.loja, dados.adm);
    pausaDoAmbiente(atualizacao);
    atualizacao.paralelo = settings().execucaoParalelo;
    // The start and the automatic run go through runGuarded. Its answer tells CodigoDeSaida
    // whether the start reached its end.
    const bool iniciouAteOFim = runGuarded([&atualizacao] {
        IniciarDados(nullptr);
        ExecutarAutomaticoEEncerrar(atualizacao);
    });
    // The watchdog's line goes to standard error before the report line on standard output.
    if (FbWatchdog::stopped())
        escreverNoErroPadrao(FbWatchdog::stopLine());
    return RelatorioExecucaoGravar(CodigoDeSaida(iniciouAteOFim));
}
