/*
 * Each message call appends to shown and, at the same index, appends the input-blocked state of
 * that moment to inputBlockedWhileShown; showBusy() counts only changes from hidden to visible.
 */
#include "RecordingUi.h"

void RecordingUi::information(const QString& text)
{
    shown.append({QStringLiteral("information"), text, false});
    inputBlockedWhileShown.append(inputBlocked);
}

void RecordingUi::error(const QString& text)
{
    shown.append({QStringLiteral("error"), text, false});
    inputBlockedWhileShown.append(inputBlocked);
}

bool RecordingUi::confirm(const QString& text, bool defaultNo)
{
    shown.append({QStringLiteral("confirm"), text, defaultNo});
    inputBlockedWhileShown.append(inputBlocked);
    // With no queued answer the default button wins: defaultNo true returns false, and defaultNo
    // false returns true.
    if (confirmAnswers.isEmpty())
        return !defaultNo;
    return confirmAnswers.takeFirst();
}

void RecordingUi::showBusy(const QString& message, int progress, int maxValue)
{
    // Repeated calls while visible only update the text and progress.
    if (!busyVisible)
        ++busyShowCount;
    busyVisible = true;
    busyMessage = message;
    busyProgress = progress;
    busyMax = maxValue;
}

QStringList RecordingUi::texts(const QString& kind) const
{
    QStringList result;
    for (const auto& s : shown)
        if (s.kind == kind)
            result.append(s.text);
    return result;
}
