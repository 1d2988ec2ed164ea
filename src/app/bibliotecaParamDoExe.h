#pragma once
#include <QString>
#include <QStringList>

// Start-up options, written once at start and only read afterwards.
extern bool pParamAuto;  // "A": search, apply, close
extern bool pParamShow;  // "SHOW": show the main window during the unattended run
extern QString pIpScript; // "IpScript:<Ip>": stored only
extern bool pParamHelp;  // "?": list the valid options at start
extern bool pParamStatus; // "STATUS": where every store stands, nothing changed
extern bool pParamJson;   // "JSON" with STATUS: the same as one JSON document

// arguments as QCoreApplication::arguments() gives them: the program path
// first, then the options; only the first five options count. Always true.
bool ParamDoExe_LeParamStr(const QStringList& arguments);
// Reads QCoreApplication::arguments(); the application object must exist.
bool ParamDoExe_LeParamStr();

// The text shown for "?".
extern const char* const TEXTO_AJUDA_PARAMETROS;
