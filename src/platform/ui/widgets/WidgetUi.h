#pragma once
#include "platform/ui/Ui.h"

#include <QObject>
#include <QPointer>

class QWidget;
class BusyWindow;
class InputBlocker;

// The screen host when a display exists: Qt message boxes, cursors and the busy window.
class WidgetUi : public UiHost {
public:
    WidgetUi();
    ~WidgetUi() override;
    void information(const QString& text) override;
    void error(const QString& text) override;
    bool confirm(const QString& text, bool defaultNo) override;
    void setInputBlocked(bool blocked) override;
    void setCursor(UiCursor cursor) override;
    void processEvents() override;
    void bringMainWindowToFront() override;
    void setWindowEnabled(QObject* window, bool enabled) override;
    void freezePainting(QObject* window, bool frozen) override;
    void showBusy(const QString& message, int progress, int maxValue) override;
    void hideBusy() override;

    void setMainWindow(QWidget* window) { mainWindow_ = window; }

private:
    QPointer<QWidget> mainWindow_;
    BusyWindow* busy_ = nullptr;
    InputBlocker* blocker_ = nullptr;
    bool cursorOverridden_ = false;
};

// True when Qt runs on a real screen (not the offscreen or minimal platform).
bool displayAvailable();
