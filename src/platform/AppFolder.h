#pragma once
#include <QString>

// The folder of the running executable, resolved once; tests point it elsewhere.
QString appFolder();
void setAppFolder(const QString& folder);
