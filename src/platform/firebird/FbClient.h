#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace Firebird {
class IMaster;
class IProvider;
class IUtil;
}

// One loaded Firebird client library (dlopen) and its object API entry points.
// A library stays loaded until the process ends: unloading the client while
// its own threads and exit handlers live is unsafe.
class FbClient {
public:
    // The system's own client library, used when no file is named.
    static constexpr const char* defaultLibrary = "libfbclient.so.2";

    // Loads the library once per file name; an empty name loads the default.
    // Throws FbError when it cannot be loaded.
    static FbClient& load(const QString& libraryPath);

    QString libraryPath() const { return path_; }
    Firebird::IMaster* master() const { return master_; }
    Firebird::IProvider* provider() const { return provider_; }
    Firebird::IUtil* util() const { return util_; }

    // The client's interpretation of an error status vector, one entry per line.
    QList<QByteArray> interpret(const std::intptr_t* errors) const;
    int sqlCode(const std::intptr_t* errors) const;
    QString sqlState(const std::intptr_t* errors) const;

    FbClient(const FbClient&) = delete;
    FbClient& operator=(const FbClient&) = delete;

private:
    FbClient(const QString& path, void* handle);

    // ISC_LONG is 32 bits on 64-bit platforms.
    using InterpretFn = std::int32_t (*)(char*, unsigned, const std::intptr_t**);
    using SqlCodeFn = std::int32_t (*)(const std::intptr_t*);
    using SqlStateFn = void (*)(char*, const std::intptr_t*);

    QString path_;
    void* handle_;
    Firebird::IMaster* master_ = nullptr;
    Firebird::IProvider* provider_ = nullptr;
    Firebird::IUtil* util_ = nullptr;
    InterpretFn interpret_ = nullptr;
    SqlCodeFn sqlCode_ = nullptr;
    SqlStateFn sqlState_ = nullptr;
};
