#include "platform/ui/widgets/WidgetUi.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Atualizador de bancos"));
    window.show();
    return app.exec();
}
