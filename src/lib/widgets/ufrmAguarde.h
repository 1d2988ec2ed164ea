#pragma once
#include "platform/ui/widgets/BusyWindow.h"

class CopyAnimation;
class QFrame;
class QLabel;
class QProgressBar;
class QStackedWidget;

// The busy window "Informação": framed, with the title strip and the white
// message area; the file-copy animation or the gauge above the caller's message.
class TfrmAguarde : public BusyWindow {
    Q_OBJECT
public:
    TfrmAguarde();

    QFrame* pnlForm;
    QFrame* pnlCaption;
    QLabel* lblPnlCaption;
    QFrame* pnlMSG;
    QStackedWidget* Notebook1;
    CopyAnimation* Animate1;
    QProgressBar* Gauge1;
    QLabel* Image1;
    QLabel* LblAgruardeProcessando;
    QLabel* LblMensagem;

protected:
    void showEvent(QShowEvent* event) override;
    void showAnimationPage() override;
    void showGaugePage(int progress, int maxValue) override;
    void setMessageText(const QString& message) override;
    void stopAnimation() override;

private:
    void FormCreate();
    void FormShow();
    void montarAreaMensagem();
    void centralizarNaTela();
};

// Makes the widget host show this window as its busy window.
void TfrmAguarde_Registrar();
