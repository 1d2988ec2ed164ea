#pragma once
#include <QWidget>

#include <functional>

// The busy window's screen as the widget host drives it: the animation page
// while progress < 0, otherwise the gauge at progress of maxValue. The host
// keeps one and shows and hides it again as needed.
class BusyWindow : public QWidget {
    Q_OBJECT
public:
    explicit BusyWindow(QWidget* parent = nullptr);
    // Changes page and message; shows the window if hidden, and lets it paint
    // before the caller's work goes on.
    void showMessage(const QString& message, int progress, int maxValue);
    void hideBusy();

protected:
    virtual void showAnimationPage() = 0;
    virtual void showGaugePage(int progress, int maxValue) = 0;
    virtual void setMessageText(const QString& message) = 0;
    virtual void stopAnimation() = 0;
};

// The styled screen registers itself here; until then the plain one shows.
using BusyWindowFactory = std::function<BusyWindow*()>;
void setBusyWindowFactory(BusyWindowFactory factory);
BusyWindow* createBusyWindow();
