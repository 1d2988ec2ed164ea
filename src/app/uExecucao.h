#pragma once
#include "data/uDmAdm.h"
#include "data/uDmLoja.h"

class QObject;
class TAtualizacaoBancos;
class TravaExecucao;

// Exit codes of the unattended run.
enum CodigoSaida : int {
    csConcluida = 0,       // every store reached and current (or left alone for other users)
    csEncerradaAntes = 1,  // the run ended early: admin server, settings, configuration
    csLojasComFalha = 2,   // a store unreachable, a script failed after the retry, a result not recorded
    csOutraExecucao = 3,   // another run holds the lock; nothing was done
};

enum class TFrmPrincipalTela { tDbAtualizacao = 0, tConfig = 1 };

// The two data modules of one run, the store module created first. The
// global references DmLoja and DmAdm point to them while they live, and
// never outlive them.
class TDadosPrograma {
public:
    TDadosPrograma();
    ~TDadosPrograma();
    TDadosPrograma(const TDadosPrograma&) = delete;
    TDadosPrograma& operator=(const TDadosPrograma&) = delete;

    TDmLoja loja;
    TDmAdm adm{loja};
};

// The data side of the start: the working date, the options' help when asked
// for, the configuration file. Answers the page the window opens on.
TFrmPrincipalTela IniciarDados(QObject* pChamadoPeloForm);

// Exit code once the start-up work is over: 1 when an error ended it,
// whether reported in a box or by the request to end after an error; 2 when
// the unattended run ended with stores that failed.
int CodigoDeSaida(bool iniciouAteOFim);

// The lock file of the configuration, beside it.
QString ArquivoTravaExecucao();
// Takes the lock for an unattended run; when another run holds it, says so
// on standard error and answers false.
bool TravarExecucaoAutomatica(TravaExecucao& trava);

// Settings that cannot work (and, when asked, an IP echo page that does not
// answer) are told in an error box, on standard error without a display,
// before any database is touched. Answers whether the start may go on.
bool ConfiguracoesUtilizaveis(bool pVerificarIpEcho);

// The unattended run's work: search, apply with the retry, one line per
// failed store on standard error, then the request to end.
[[noreturn]] void ExecutarAutomaticoEEncerrar(TAtualizacaoBancos& atualizacao);

// The run report of an unattended run: started once the lock is held,
// written when the exit code is known. Writing names the report as the last
// line on standard output and answers the exit code, raised to 2 when the
// report could not be written.
void RelatorioExecucaoIniciar();
int RelatorioExecucaoGravar(int codigoSaida);

// "pelstrom A" without SHOW: no window, no widget; start, search, apply, end.
// Answers the exit code.
int ExecutarSemTela();
