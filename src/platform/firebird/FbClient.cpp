/*
 * Loads a Firebird client library with dlopen, one FbClient per path, kept in a static map that
 * never drops entries. Construction resolves the master entry point and the error-formatting
 * functions. The provider and utility interfaces come from the master, while interpret, sqlCode
 * and sqlState call the library's own functions on a status vector.
 */
#include "platform/firebird/FbClient.h"

#include "platform/firebird/FbError.h"

#include <firebird/Interface.h>

#include <QMap>

#include <dlfcn.h>
#include <memory>
#include <mutex>

namespace {
using MasterFn = Firebird::IMaster* (*)();

QString lastDlError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

[[noreturn]] void throwLoadError(const QString& path, const QString& reason)
{
    throw FbError(FbError::joinLines(
        {QStringLiteral("Não foi possível carregar a biblioteca cliente do Firebird \"%1\".").arg(path),
            reason}));
}

void* symbol(void* handle, const char* name, const QString& path)
{
    void* address = dlsym(handle, name);
    if (!address)
        throwLoadError(path, QStringLiteral("Símbolo %1 ausente.").arg(QLatin1String(name)));
    return address;
}
}

FbClient& FbClient::load(const QString& libraryPath)
{
    static QMap<QString, std::shared_ptr<FbClient>> loaded;
    // The workers of a parallel run connect for the first time together.
    static std::mutex guard;
    const std::lock_guard<std::mutex> lock(guard);
    // The empty name is mapped before the lookup, so an empty name and the default name share one
    // entry.
    const QString path = libraryPath.isEmpty() ? QString::fromLatin1(defaultLibrary) : libraryPath;
    if (auto found = loaded.find(path); found != loaded.end())
        return **found;
    // RTLD_NOW resolves every symbol at load, so a broken library fails here rather than on a
    // later call; RTLD_LOCAL keeps its symbols away from other libraries.
    void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throwLoadError(path, lastDlError());
    std::shared_ptr<FbClient> client(new FbClient(path, handle));
    loaded.insert(path, client);
    return *client;
}

FbClient::FbClient(const QString& path, void* handle)
    : path_(path)
    , handle_(handle)
{
    auto masterEntry = reinterpret_cast<MasterFn>(symbol(handle_, "fb_get_master_interface", path));
    interpret_ = reinterpret_cast<InterpretFn>(symbol(handle_, "fb_interpret", path));
    sqlCode_ = reinterpret_cast<SqlCodeFn>(symbol(handle_, "isc_sqlcode", path));
    sqlState_ = reinterpret_cast<SqlStateFn>(symbol(handle_, "fb_sqlstate", path));
    master_ = masterEntry();
    provider_ = master_->getDispatcher();
    util_ = master_->getUtilInterface();
}

QList<QByteArray> FbClient::interpret(const std::intptr_t* errors) const
{
    QList<QByteArray> lines;
    const std::intptr_t* cursor = errors;
    char buffer[1024];
    // fb_interpret moves the cursor past each message it formats and returns 0 once the vector
    // holds no more.
    while (interpret_(buffer, sizeof buffer, &cursor) > 0)
        lines.append(QByteArray(buffer));
    return lines;
}

int FbClient::sqlCode(const std::intptr_t* errors) const
{
    return static_cast<int>(sqlCode_(errors));
}

QString FbClient::sqlState(const std::intptr_t* errors) const
{
    // An SQLSTATE has five characters; the sixth, zeroed byte ends the string.
    char state[6] = {};
    sqlState_(state, errors);
    return QString::fromLatin1(state);
}
