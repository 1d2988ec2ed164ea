/*
 * Mounts a tmpfs of the given size, mode 0700, on a folder in the constructor and lazily unmounts
 * it in the destructor. somenteLeitura() remounts it read-only with the same size, and
 * encherDisco() writes 512-byte blocks until a write or flush fails.
 */
#include "PastaMontada.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

PastaMontada::PastaMontada(const QString& caminho, const QByteArray& tamanho) : m_caminho(caminho), m_tamanho(tamanho)
{
    const QByteArray opcoes = "size=" + m_tamanho + ",mode=0700";
    m_montada = ::mount("tmpfs", caminho.toLocal8Bit().constData(), "tmpfs", 0, opcoes.constData()) == 0;
    // errno is kept for erro() and only describes a failure when montada() is false.
    m_erro = errno;
}

PastaMontada::~PastaMontada()
{
    if (m_montada)
        ::umount2(m_caminho.toLocal8Bit().constData(), MNT_DETACH);
}

QString PastaMontada::erro() const
{
    return QString::fromLocal8Bit(std::strerror(m_erro));
}

bool PastaMontada::somenteLeitura()
{
    const QByteArray opcoes = "size=" + m_tamanho;
    return ::mount(nullptr, m_caminho.toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY, opcoes.constData())
        == 0;
}

void encherDisco(const QString& pasta)
{
    QFile enchimento(pasta + QStringLiteral("/enchimento"));
    if (!enchimento.open(QIODevice::WriteOnly))
        return;
    const QByteArray bloco(512, 'x');
    while (enchimento.write(bloco) == bloco.size() && enchimento.flush()) {
    }
}
