#pragma once
#include <QString>

// One run at a time per configuration: an advisory lock (flock) on a file
// beside the configuration. The system lets go of it when the process ends,
// however it ends, so a killed run never blocks the next one.
class TravaExecucao {
public:
    TravaExecucao() = default;
    ~TravaExecucao();
    TravaExecucao(const TravaExecucao&) = delete;
    TravaExecucao& operator=(const TravaExecucao&) = delete;

    // True when this process now holds the lock (or already held it). False
    // when another process holds it, or the file cannot be opened: erro()
    // then says which, in Portuguese.
    bool tentar(const QString& arquivo);
    void liberar();
    bool ativa() const { return m_fd >= 0; }
    QString erro() const { return m_erro; }

private:
    int m_fd = -1;
    QString m_erro;
};
