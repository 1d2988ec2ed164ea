#pragma once
#include <QScopeGuard>
#include <QtGlobal>

#include <exception>
#include <type_traits>

// Runs restore after work, also when work throws. A restore that may throw
// runs here rather than in a destructor: when work already failed, work's
// error goes on (it explains what went wrong) and restore's is only logged;
// otherwise restore's error reaches the caller. Restores that cannot throw
// use qScopeGuard.
template <class Work, class Restore>
auto executarERestaurar(Work&& work, Restore&& restore) -> decltype(work())
{
    const auto restaurarAposFalha = [&restore] {
        try {
            restore();
        } catch (const std::exception& e) {
            qWarning("restauração falhou após outro erro: %s", e.what());
        }
    };
    if constexpr (std::is_void_v<decltype(work())>) {
        try {
            work();
        } catch (...) {
            restaurarAposFalha();
            throw;
        }
        restore();
    } else {
        auto resultado = [&] {
            try {
                return work();
            } catch (...) {
                restaurarAposFalha();
                throw;
            }
        }();
        restore();
        return resultado;
    }
}
