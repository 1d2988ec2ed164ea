#include "app/bibliotecaParamDoExe.h"
#include "app/uFrmPrincipalUpdate.h"
#include "lib/bibliotecaArquivoTexto.h"
#include "lib/bibliotecaErroTraduz.h"
#include "platform/SilentAbort.h"
#include "platform/ui/widgets/WidgetUi.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <memory>

namespace {
QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// A scheduled "pelstrom A" runs where nobody is logged in: without a display
// Qt would refuse to start, so the offscreen platform takes its place.
void chooseOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
}

int main(int argc, char** argv)
{
    ParamDoExe_LeParamStr(argumentsOf(argc, argv));
    chooseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelstrom"));

    setGuardMessageFilter(MessageTraduz);
    std::unique_ptr<WidgetUi> screen;
    if (displayAvailable()) {
        screen = std::make_unique<WidgetUi>();
        setUi(screen.get());
        vAbrirArquivoExterno = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    }

    TFrmPrincipal window;
    FrmPrincipal = &window;
    if (screen)
        screen->setMainWindow(&window);

    const bool createdToTheEnd = runGuarded([&window] { window.FormCreate(); });
    // Without a display nobody could close a window left open after a failed
    // unattended run, so that run always ends.
    const bool unattendedWithoutScreen = pParamAuto && !screen;
    int exitCode = 0;
    if (!terminationRequested() && !unattendedWithoutScreen) {
        if (!window.isVisible() && !window.isMinimized())
            window.show();
        exitCode = app.exec();
    } else if (!createdToTheEnd && !terminationRequested()) {
        exitCode = 1;
    }
    if (terminationAfterError())
        exitCode = 1;
    setUi(nullptr);
    FrmPrincipal = nullptr;
    return exitCode;
}
