#pragma once
#include "platform/ui/Ui.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Installs a RecordingUi for the test's lifetime.
class RecordingUiScope {
public:
    RecordingUiScope() { setUi(&host); }
    ~RecordingUiScope() { setUi(nullptr); }
    RecordingUi host;
};

QString fixturePath(const QString& name);

// Writes Pelstrom.ini into folder, makes folder the program folder and
// reloads the settings. Throws when the file cannot be written.
void useProgramSettings(const QString& folder, const QByteArray& iniText);

// Prints QString values in assertion failures.
void PrintTo(const QString& value, std::ostream* os);
