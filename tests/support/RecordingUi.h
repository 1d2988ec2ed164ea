/*
 * Declares a UiHost that records every message, confirmation request, cursor, busy-indicator and
 * window change it is given. These records are kept in public fields that a test reads directly,
 * and nothing is shown on screen.
 */
#pragma once
#include "platform/ui/Ui.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Test double of the screen: records what would have been shown, answers
// confirm() from a queue.
class RecordingUi : public UiHost {
public:
    struct Shown {
        QString kind; // "information", "error", "confirm"
        QString text;
        bool defaultNo = false;
    };
    QList<Shown> shown;
    QList<bool> confirmAnswers; // taken front first; empty = the default button
    bool inputBlocked = false;
    // One entry per element of shown, in the same order.
    QList<bool> inputBlockedWhileShown;
    UiCursor cursor = UiCursor::Default;
    bool busyVisible = false;
    QString busyMessage;
    // -1 until showBusy() is first called.
    int busyProgress = -1;
    int busyMax = 0;
    // Rises when showBusy() follows a hidden state; hideBusy() clears busyVisible, so the next
    // showBusy() counts again.
    int busyShowCount = 0;
    int frontCount = 0;
    // Recorded in call order, one pair per call, holding the object and its new state.
    QList<QPair<QObject*, bool>> enabledChanges;
    QList<QPair<QObject*, bool>> freezeChanges;

    void information(const QString& text) override;
    void error(const QString& text) override;
    bool confirm(const QString& text, bool defaultNo) override;
    void setInputBlocked(bool blocked) override { inputBlocked = blocked; }
    void setCursor(UiCursor c) override { cursor = c; }
    void processEvents() override {}
    void bringMainWindowToFront() override { ++frontCount; }
    void setWindowEnabled(QObject* w, bool enabled) override { enabledChanges.append({w, enabled}); }
    void freezePainting(QObject* w, bool frozen) override { freezeChanges.append({w, frozen}); }
    void showBusy(const QString& message, int progress, int maxValue) override;
    void hideBusy() override { busyVisible = false; }

    QStringList texts(const QString& kind) const;
};
