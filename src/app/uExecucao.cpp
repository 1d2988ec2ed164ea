#include "app/uExecucao.h"

#include "app/bibliotecaParamDoExe.h"
#include "app/uAtualizacaoBancos.h"
#include "lib/biblioteca.h"
#include "lib/bibliotecaFormsDialogs.h"
#include "lib/bibliotecaWindows.h"
#include "platform/SilentAbort.h"

TDadosPrograma::TDadosPrograma()
{
    DmLoja = &loja;
    DmAdm = &adm;
}

TDadosPrograma::~TDadosPrograma()
{
    DmAdm = nullptr;
    DmLoja = nullptr;
}

TFrmPrincipalTela IniciarDados(QObject* pChamadoPeloForm)
{
    DataConfirmada = QDate::currentDate();
    if (pParamHelp)
        Informacao(pChamadoPeloForm, QString::fromUtf8(TEXTO_AJUDA_PARAMETROS));
    if (DmLoja->XmlConfigArquivoExiste(nullptr, false))
        DmLoja->XmlConfigLe(nullptr);
    return ifthen(DmLoja->XmlConfigArquivoExiste(pChamadoPeloForm, true), TFrmPrincipalTela::tDbAtualizacao,
        TFrmPrincipalTela::tConfig);
}

int CodigoDeSaida(bool iniciouAteOFim)
{
    const bool erroEncerrou = !iniciouAteOFim && !terminationRequested();
    return erroEncerrou || terminationAfterError() ? 1 : 0;
}

int ExecutarSemTela()
{
    TDadosPrograma dados;
    TAtualizacaoBancos atualizacao(dados.loja, dados.adm);
    const bool iniciouAteOFim = runGuarded([&atualizacao] {
        IniciarDados(nullptr);
        atualizacao.ExecutarAutomatico();
        requestTermination();
        Abort();
    });
    return CodigoDeSaida(iniciouAteOFim);
}
