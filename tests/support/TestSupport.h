#pragma once
#include "RecordingUi.h"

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

// Under scripts/test.sh (PELSTROM_REQUIRE_SERVICES=1) every service a test
// needs must be there; elsewhere a test without its service is skipped.
bool servicesRequired();
#define PELSTROM_MISSING(reason)             \
    do {                                     \
        if (servicesRequired())              \
            GTEST_FAIL() << reason;          \
        else                                 \
            GTEST_SKIP() << reason;          \
    } while (false)

// Writes Pelstrom.ini into folder, makes folder the program folder and
// reloads the settings. Throws when the file cannot be written.
void useProgramSettings(const QString& folder, const QByteArray& iniText);

// Prints QString values in assertion failures.
void PrintTo(const QString& value, std::ostream* os);
