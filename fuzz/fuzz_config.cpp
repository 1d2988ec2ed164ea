// PelstromCfg.xml as a damaged disk, an editor or another program leaves it.
#include "data/uDmLoja.h"
#include "platform/AppFolder.h"
#include "platform/SilentAbort.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
struct Program {
    Program()
    {
        static int argc = 1;
        static char name[] = "fuzz_config";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
        folder = new QTemporaryDir;
        if (!folder->isValid())
            std::abort();
        setAppFolder(folder->path());
        setUi(&screen);
    }
    QCoreApplication* app;
    QTemporaryDir* folder;
    RecordingUi screen;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Program* program = new Program;
    // A fresh module each time, as at every start of the program.
    delete DmLoja;
    DmLoja = new TDmLoja;
    QFile file(DmLoja->XmlConfigArquivo());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();
    try {
        DmLoja->XmlConfigLe(nullptr);
    } catch (const PelstromError&) {
        // An unreadable file is reported to the caller.
    } catch (const SilentAbort&) {
        // A refused entry: already shown.
    }
    program->screen.shown.clear();
    return 0;
}
