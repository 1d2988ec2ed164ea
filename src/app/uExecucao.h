#pragma once
#include "data/uDmAdm.h"
#include "data/uDmLoja.h"

class QObject;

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
// whether reported in a box or by the request to end after an error.
int CodigoDeSaida(bool iniciouAteOFim);

// "pelstrom A" without SHOW: no window, no widget; start, search, apply, end.
// Answers the exit code.
int ExecutarSemTela();
