// Pictures of the main window for the README: the window over a prepared
// program folder (Pelstrom.ini, PelstromCfg.xml), after a search, grabbed
// page by page, and the busy window. Driven by scripts/screenshots.sh.
//
// pelstrom_screenshots PROGRAM_FOLDER OUTPUT_FOLDER CURRENT_CONNECTION
#include "app/uFrmPrincipalUpdate.h"
#include "lib/biblioteca.h"
#include "lib/widgets/ufrmAguarde.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/ui/widgets/BusyWindow.h"
#include "platform/ui/widgets/WidgetUi.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>

namespace {

bool gravar(QWidget* widget, const QString& arquivo)
{
    // Processes events for 200 ms before grabbing, so pending repaints reach the picture.
    QTest::qWait(200);
    const bool ok = widget->grab().save(arquivo);
    // Success is reported on stdout and failure on stderr; the result goes back so main can chain
    // it into ok.
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(arquivo));
    return ok;
}

BusyWindow* janelaOcupada()
{
    // Returns the first visible BusyWindow among the top-level widgets, or null when none is
    // showing, which makes the busy picture fail instead of crashing.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* busy = qobject_cast<BusyWindow*>(widget); busy && busy->isVisible())
            return busy;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // arguments() includes the program name, so four entries means the three expected arguments; a
    // wrong count exits with 2, unlike the 1 of a failed run.
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER OUTPUT_FOLDER CURRENT_CONNECTION\n", argv[0]);
        return 2;
    }
    const QDir saida(args[2]);
    setAppFolder(args[1]);
    reloadSettings();
    WidgetUi screen;
    setUi(&screen);
    TfrmAguarde_Registrar();

    TDadosPrograma dados;
    TFrmPrincipal window(dados);
    FrmPrincipal = &window;
    screen.setMainWindow(&window);
    // A FormCreate that fails inside runGuarded ends the run with 1 before anything is shown.
    if (!runGuarded([&window] { window.FormCreate(); }))
        return 1;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // Each later step is joined with ok &&, so once one fails the remaining grabs are skipped, but
    // cleanup and the exit code still run.
    bool ok = runGuarded([&] { window.btnAtualizacaoPesquisarClick(); });
    MemTable& conexoes = dados.loja.cdsCfgConexao;
    // Makes the connection whose Nome equals the third argument the current row for the picture.
    ok = ok && conexoes.locate({QStringLiteral("Nome")}, {args[3]});
    window.btnAtualizacaoPesquisar->setFocus();
    ok = ok && gravar(&window, saida.filePath(QStringLiteral("atualizacao.png")));

    window.SelecionaTela(TFrmPrincipalTela::tConfig);
    ok = ok && gravar(&window, saida.filePath(QStringLiteral("configuracao.png")));

    ui().showBusy(QStringLiteral("Pesquisando scripts pendentes..."), -1, 0);
    BusyWindow* busy = janelaOcupada();
    ok = ok && busy && gravar(busy, saida.filePath(QStringLiteral("aguarde.png")));
    ui().hideBusy();

    // The global pointers are cleared before window and screen leave scope.
    FrmPrincipal = nullptr;
    setUi(nullptr);
    return ok ? 0 : 1;
}
