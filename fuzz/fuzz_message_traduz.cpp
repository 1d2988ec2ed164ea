// Error texts from the client library, the server and the system.
#include "lib/bibliotecaErroTraduz.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    [[maybe_unused]] const QString translated = MessageTraduz(text);
    return 0;
}
