#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;
class QStackedWidget;

// "Aguarde. Processando..." with a running indicator or a gauge.
class BusyWindow : public QWidget {
    Q_OBJECT
public:
    BusyWindow();
    void showMessage(const QString& message, int progress, int maxValue);

private:
    QStackedWidget* pages_;
    QProgressBar* animation_;
    QProgressBar* gauge_;
    QLabel* message_;
};
