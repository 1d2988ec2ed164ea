#include "app/bibliotecaParamDoExe.h"
#include "app/uExecucao.h"
#include "app/uFrmPrincipalUpdate.h"
#include "app/uStatusLojas.h"
#include "lib/bibliotecaArquivoTexto.h"
#include "lib/bibliotecaErroTraduz.h"
#include "lib/widgets/ufrmAguarde.h"
#include "platform/SilentAbort.h"
#include "platform/TravaExecucao.h"
#include "platform/ui/widgets/WidgetUi.h"

#include <QApplication>
#include <QDesktopServices>
#include <QScopeGuard>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {
QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

bool displayNamed()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    // A platform that needs no display server (a framebuffer, VNC) was chosen
    // on purpose; offscreen and minimal show nothing to anybody.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return !platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland")
        && platform != "offscreen" && platform != "minimal";
}

// "pelstrom A SHOW" where nobody is logged in still runs, on the offscreen
// platform, and ends by itself.
void chooseOffscreenWithoutDisplay()
{
    if (!displayNamed())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int interactiveWithoutDisplay()
{
    std::fputs("Pelstrom: não há tela para mostrar a janela (DISPLAY não definido).\n"
               "Para atualizar os bancos sem tela, execute: pelstrom A\n",
        stderr);
    return 1;
}

// Without a display the options' help goes where a shell shows it.
int helpWithoutDisplay()
{
    std::fputs(TEXTO_AJUDA_PARAMETROS, stdout);
    return 0;
}

int runWithWindow(int argc, char** argv)
{
    chooseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelstrom"));
    TravaExecucao trava;
    if (pParamAuto && !TravarExecucaoAutomatica(trava))
        return csOutraExecucao;
    if (pParamAuto)
        RelatorioExecucaoIniciar();

    std::unique_ptr<WidgetUi> screen;
    if (displayAvailable()) {
        screen = std::make_unique<WidgetUi>();
        setUi(screen.get());
        TfrmAguarde_Registrar();
        vAbrirArquivoExterno = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    }
    const auto headlessAgain = qScopeGuard([] { setUi(nullptr); });

    TDadosPrograma dados;
    TFrmPrincipal window(dados);
    FrmPrincipal = &window;
    const auto noWindowAnyMore = qScopeGuard([] { FrmPrincipal = nullptr; });
    if (screen)
        screen->setMainWindow(&window);
    // The window still opens on unusable settings: its configuration page
    // works without them.
    if (!ConfiguracoesUtilizaveis(pParamAuto) && pParamAuto)
        return csEncerradaAntes;

    const bool createdToTheEnd = runGuarded([&window] { window.FormCreate(); });
    // Without a display nobody could close a window left open after a failed
    // unattended run, so that run always ends.
    const bool unattendedWithoutScreen = pParamAuto && !screen;
    if (terminationRequested() || unattendedWithoutScreen)
        return RelatorioExecucaoGravar(CodigoDeSaida(createdToTheEnd));
    // A window left open is one that somebody can see and close.
    if (!window.isVisible())
        window.showNormal();
    const int loopExit = app.exec();
    // An unattended run whose window was left open reports once it is closed.
    return RelatorioExecucaoGravar(terminationAfterError() ? 1 : loopExit);
}
}

int main(int argc, char** argv)
{
    ParamDoExe_LeParamStr(argumentsOf(argc, argv));
    setGuardMessageFilter(MessageTraduz);
    if (pParamStatus) {
        // Read-only: no lock, no window, nothing written but the SQL log of a failure.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Pelstrom"));
        return ExecutarStatus(pParamJson);
    }
    if (pParamAuto && !pParamShow) {
        // No widget and no platform plugin: the scheduled run needs no display.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Pelstrom"));
        return ExecutarSemTela();
    }
    if (!pParamAuto && !displayNamed())
        return pParamHelp ? helpWithoutDisplay() : interactiveWithoutDisplay();
    return runWithWindow(argc, argv);
}
