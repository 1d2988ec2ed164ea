#pragma once
#include <QString>

// A tmpfs of its own mounted on a folder, so that a test can fill it or make
// it read-only; unmounted at the end. Needs root.
class PastaMontada {
public:
    explicit PastaMontada(const QString& caminho, const QByteArray& tamanho = "16k");
    ~PastaMontada();
    PastaMontada(const PastaMontada&) = delete;
    PastaMontada& operator=(const PastaMontada&) = delete;

    bool montada() const { return m_montada; }
    QString erro() const;
    bool somenteLeitura();

private:
    QString m_caminho;
    QByteArray m_tamanho;
    bool m_montada = false;
    int m_erro = 0;
};

// Writes into the folder until the disk is full.
void encherDisco(const QString& pasta);
