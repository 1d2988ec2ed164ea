/*
 * Turns start-up arguments into global flags that the rest of the program reads.
 * ParamDoExe_LeParamStr first resets every flag. It then applies at most five arguments after the
 * program path, each compared without regard to case. Unknown arguments are ignored, and a
 * repeated one sets the same flag again.
 */
#include "app/bibliotecaParamDoExe.h"

#include <QCoreApplication>

bool pParamAuto = false;
bool pParamShow = false;
QString pIpScript;
bool pParamHelp = false;
bool pParamStatus = false;
bool pParamJson = false;

namespace {
constexpr int examinedArguments = 5;
constexpr QLatin1String ipScriptPrefix("IPSCRIPT:");

void applyArgument(const QString& argument)
{
    const QString upper = argument.toUpper();
    if (upper == QLatin1String("A"))
        pParamAuto = true;
    else if (upper == QLatin1String("SHOW"))
        pParamShow = true;
    else if (argument.left(ipScriptPrefix.size()).toUpper() == ipScriptPrefix)
        pIpScript = argument.mid(ipScriptPrefix.size());
    else if (upper == QLatin1String("?"))
        pParamHelp = true;
    else if (upper == QLatin1String("STATUS"))
        pParamStatus = true;
    else if (upper == QLatin1String("JSON"))
        pParamJson = true;
}
}

bool ParamDoExe_LeParamStr(const QStringList& arguments)
{
    pParamAuto = false;
    pParamShow = false;
    pIpScript.clear();
    pParamHelp = false;
    pParamStatus = false;
    pParamJson = false;
    // A sixth option or any later one is never looked at.
    for (int i = 1; i <= examinedArguments && i < arguments.size(); ++i)
        applyArgument(arguments.at(i));
    return true;
}

bool ParamDoExe_LeParamStr()
{
    return ParamDoExe_LeParamStr(QCoreApplication::arguments());
}

const char* const TEXTO_AJUDA_PARAMETROS =
    "Parametros válidos:\r\n\r\n   A   = Executar automaticamente e fechar \r\n         o aplicativo após a execução\r\n"
    "   Show= Mostrar a tela, caso não informe\r\n         esse parâmetro o aplicativo irá inicia\r\n"
    "         na barra do relógio.\r\n  IpScript:<Ip> = Ip do servido de script\r\n";
