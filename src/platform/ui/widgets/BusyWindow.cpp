/*
 * Builds the busy window that the widget host shows. The base class chooses between the animation
 * page and the gauge page, then shows, raises and paints the window, while a subclass supplies the
 * widgets. A registered factory makes the styled screen; without one, createBusyWindow falls back
 * to the plain window defined here. Each call creates a new window with new, and the caller keeps
 * it.
 */
#include "platform/ui/widgets/BusyWindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// "Aguarde. Processando..." with a running bar or a gauge, unstyled.
class PlainBusyWindow : public BusyWindow {
public:
    PlainBusyWindow()
        : pages_(new QStackedWidget)
        , animation_(new QProgressBar)
        , gauge_(new QProgressBar)
        , message_(new QLabel)
    {
        resize(386, 186);
        // A range of 0 to 0 makes QProgressBar show its indeterminate busy indicator instead of a
        // value, and that serves as the animation page.
        animation_->setRange(0, 0);
        pages_->addWidget(animation_);
        pages_->addWidget(gauge_);
        auto* caption = new QLabel(QStringLiteral("<b>Informação</b>"));
        caption->setAlignment(Qt::AlignCenter);
        auto* waiting = new QLabel(QStringLiteral("Aguarde. Processando..."));
        message_->setAlignment(Qt::AlignCenter);
        message_->setStyleSheet(QStringLiteral("color: navy; font-weight: bold"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(caption);
        layout->addWidget(pages_);
        layout->addWidget(waiting);
        layout->addWidget(message_);
    }

protected:
    void showAnimationPage() override { pages_->setCurrentIndex(0); }
    void showGaugePage(int progress, int maxValue) override
    {
        pages_->setCurrentIndex(1);
        // qMax keeps the range non-empty when maxValue is 0 or negative, and qBound clamps the
        // value into it; progress 7 of maxValue 0 gives range 0..1 and value 1.
        gauge_->setRange(0, qMax(maxValue, 1));
        gauge_->setValue(qBound(0, progress, gauge_->maximum()));
    }
    void setMessageText(const QString& message) override { message_->setText(message); }
    void stopAnimation() override {}

private:
    QStackedWidget* pages_;
    QProgressBar* animation_;
    QProgressBar* gauge_;
    QLabel* message_;
};

BusyWindowFactory& factory()
{
    static BusyWindowFactory registered;
    return registered;
}

} // namespace

BusyWindow::BusyWindow(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setWindowTitle(QStringLiteral("Informação"));
}

void BusyWindow::showMessage(const QString& message, int progress, int maxValue)
{
    if (progress < 0) {
        showAnimationPage();
    } else {
        stopAnimation();
        showGaugePage(progress, maxValue);
    }
    setMessageText(message);
    if (!isVisible())
        show();
    // repaint draws at once instead of queueing an update, and processEvents lets the window
    // appear, so both are on screen before the caller's work continues.
    repaint();
    raise();
    QCoreApplication::processEvents();
}

void BusyWindow::hideBusy()
{
    stopAnimation();
    hide();
}

void setBusyWindowFactory(BusyWindowFactory busyFactory)
{
    factory() = std::move(busyFactory);
}

BusyWindow* createBusyWindow()
{
    if (factory())
        return factory()();
    // Without a registered factory the plain window is used. Registering one later only affects
    // windows created after it.
    return new PlainBusyWindow;
}
