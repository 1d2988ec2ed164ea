#pragma once
#include <QString>
#include <QStringList>

class QObject;

enum class UiCursor { Default, Hourglass, SqlWait };

// Everything the core asks of the screen. The widget host lives in
// platform/ui/widgets; without a display the headless host answers at once.
class UiHost {
public:
    virtual ~UiHost() = default;
    // Modal boxes: captions "Dorlen", "Erro" and "Confirmação".
    virtual void information(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
    virtual bool confirm(const QString& text, bool defaultNo) = 0;

    virtual void setInputBlocked(bool blocked) = 0;
    virtual void setCursor(UiCursor cursor) = 0;
    virtual void processEvents() = 0;
    virtual void bringMainWindowToFront() = 0;
    // window is a QWidget for the widget host; others ignore it.
    virtual void setWindowEnabled(QObject* window, bool enabled) = 0;
    virtual void freezePainting(QObject* window, bool frozen) = 0;

    // Busy window: progress < 0 shows the animation, otherwise the gauge.
    virtual void showBusy(const QString& message, int progress, int maxValue) = 0;
    virtual void hideBusy() = 0;
};

UiHost& ui();
// The host stays owned by the caller; nullptr restores the headless host.
void setUi(UiHost* host);

// Writes boxes to standard error and answers each with its default button.
class HeadlessUi : public UiHost {
public:
    void information(const QString& text) override;
    void error(const QString& text) override;
    bool confirm(const QString& text, bool defaultNo) override;
    void setInputBlocked(bool) override {}
    void setCursor(UiCursor) override {}
    void processEvents() override;
    void bringMainWindowToFront() override {}
    void setWindowEnabled(QObject*, bool) override {}
    void freezePainting(QObject*, bool) override {}
    void showBusy(const QString&, int, int) override {}
    void hideBusy() override {}
};
