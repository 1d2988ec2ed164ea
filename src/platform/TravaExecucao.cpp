/*
 * Holds an exclusive flock on a lock file from tentar until liberar or destruction. Only the held
 * descriptor is stored, and m_erro keeps the text of the last failure.
 */
#include "platform/TravaExecucao.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TravaExecucao::~TravaExecucao()
{
    liberar();
}

bool TravaExecucao::tentar(const QString& arquivo)
{
    if (ativa())
        return true;
    m_erro.clear();
    // O_NOFOLLOW refuses a symbolic link at the lock path, and mode 0600 keeps a new file to its
    // owner; the file is never removed, only unlocked.
    const int fd = ::open(arquivo.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_erro = QStringLiteral("Não foi possível abrir o arquivo de trava \"%1\": %2")
                     .arg(arquivo, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int motivo = errno;
        ::close(fd);
        m_erro = motivo == EWOULDBLOCK
            ? QStringLiteral("Outra execução do Pelstrom está em andamento para esta configuração (trava \"%1\").")
                  .arg(arquivo)
            : QStringLiteral("Não foi possível travar o arquivo \"%1\": %2")
                  .arg(arquivo, QString::fromLocal8Bit(std::strerror(motivo)));
        return false;
    }
    m_fd = fd;
    return true;
}

void TravaExecucao::liberar()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
