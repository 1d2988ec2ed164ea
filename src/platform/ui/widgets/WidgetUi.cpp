/*
 * Implements the screen host with Qt widgets: message boxes parented to the main window, an
 * application-wide override cursor, and a busy window that is created on first use and deleted
 * with the host. Input blocking uses one event filter, installed on the application in the
 * constructor and removed in the destructor. While the host lives the filter stays installed and
 * only its flag changes.
 */
#include "platform/ui/widgets/WidgetUi.h"

#include "platform/ui/widgets/BusyWindow.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>

// Drops keyboard and mouse input to the program while the lock is on.
class InputBlocker : public QObject {
public:
    bool blocked = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (blocked) {
            switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
                // Returning true consumes the event before any widget sees it. Paint, timer and
                // other events still pass, so the screen keeps updating while input is blocked.
                return true;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

WidgetUi::WidgetUi() : blocker_(new InputBlocker)
{
    qApp->installEventFilter(blocker_);
}

WidgetUi::~WidgetUi()
{
    qApp->removeEventFilter(blocker_);
    delete blocker_;
    delete busy_;
}

void WidgetUi::information(const QString& text)
{
    QMessageBox::information(mainWindow_, QStringLiteral("Dorlen"), text);
}

void WidgetUi::error(const QString& text)
{
    QMessageBox::critical(mainWindow_, QStringLiteral("Erro"), text);
}

bool WidgetUi::confirm(const QString& text, bool defaultNo)
{
    const auto answer = QMessageBox::question(mainWindow_, QStringLiteral("Confirmação"), text,
        QMessageBox::Yes | QMessageBox::No, defaultNo ? QMessageBox::No : QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

void WidgetUi::setInputBlocked(bool blocked)
{
    blocker_->blocked = blocked;
}

void WidgetUi::setCursor(UiCursor cursor)
{
    // This host keeps at most one entry of its own on Qt's override-cursor stack. The previous
    // entry is popped first, so switching between Hourglass and SqlWait, or back to Default, does
    // not pile up entries.
    if (cursorOverridden_)
        QGuiApplication::restoreOverrideCursor();
    cursorOverridden_ = cursor != UiCursor::Default;
    if (cursor == UiCursor::Hourglass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (cursor == UiCursor::SqlWait)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

void WidgetUi::processEvents()
{
    QCoreApplication::processEvents();
}

void WidgetUi::bringMainWindowToFront()
{
    if (mainWindow_ && mainWindow_->isVisible()) {
        mainWindow_->raise();
        mainWindow_->activateWindow();
    }
}

void WidgetUi::setWindowEnabled(QObject* window, bool enabled)
{
    if (auto* widget = qobject_cast<QWidget*>(window)) {
        widget->setEnabled(enabled);
        // Focus is given back only when enabling, since a disabled widget cannot take it.
        if (enabled)
            widget->setFocus();
    }
}

void WidgetUi::freezePainting(QObject* window, bool frozen)
{
    if (auto* widget = qobject_cast<QWidget*>(window))
        widget->setUpdatesEnabled(!frozen);
}

void WidgetUi::showBusy(const QString& message, int progress, int maxValue)
{
    // The window is created lazily, on the first showBusy, so a factory registered after this host
    // was built still takes effect.
    if (!busy_)
        busy_ = createBusyWindow();
    busy_->showMessage(message, progress, maxValue);
}

void WidgetUi::hideBusy()
{
    if (busy_)
        busy_->hideBusy();
}

bool displayAvailable()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
