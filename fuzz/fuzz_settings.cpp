// Pelstrom.ini as anybody could have edited it.
#include "platform/IniFile.h"
#include "platform/Settings.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Settings s = Settings::parse(bytes);
    const IniFile ini = IniFile::parse(bytes);
    // What the reader keeps must read back the same through its own lookup.
    if (ini.value(QStringLiteral("Adm"), QStringLiteral("Senha")) != s.admSenha)
        __builtin_trap();
    if (s.firebirdTempoLimite < Settings::tempoLimiteMinimo || s.firebirdTempoLimite > Settings::tempoLimiteMaximo
        || s.execucaoParalelo < 1 || s.execucaoParalelo > Settings::paraleloMaximo)
        __builtin_trap();
    return 0;
}
