#pragma once
#include "app/uAplicacaoLoja.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

class TDmLoja;
struct TVersaoLida;

// One ledger row of a connection, as the report compares them.
struct TLinhaEntrega {
    int ano = 0;
    int mes = 0;
    QString loja;
    QString gerado;
    QString compactado;
    QString enviado;
};

// Every ledger row of connection nr, whatever the ledger's view; the view is
// put back afterwards.
QList<TLinhaEntrega> LinhasDeEntrega(TDmLoja& dmLoja, int nr);

// What an unattended run did, store by store, for the JSON file under the
// log folder. Fed by the main thread only.
class TRelatorioExecucao {
public:
    void iniciar(const QDateTime& inicio = QDateTime::currentDateTime());
    bool iniciado() const { return m_inicio.isValid(); }

    // Every search of a store; the first gives the version before, the last the version after.
    void lojaPesquisada(const TLojaIdentidade& identidade, const TVersaoLida& lida, qint64 milissegundos);
    void entregaPesquisada(int nr, const QList<TLinhaEntrega>& antes, const QList<TLinhaEntrega>& depois,
        const QString& erro);
    void lojaAplicada(const TLojaIdentidade& identidade, const TAplicacaoResultado& resultado);

    QJsonDocument documento(int codigoSaida, const QDateTime& fim) const;
    // <Raiz>/Log/<YYYY-MM>/<yyyy-MM-dd>_<HH-mm-ss>_Execucao.json of the start time.
    QString arquivo() const;
    // Writes the report whole or not at all; answers the file written. A
    // failure raises PelstromError with the reason.
    QString gravar(int codigoSaida, const QDateTime& fim = QDateTime::currentDateTime()) const;

private:
    struct Loja {
        TLojaIdentidade identidade;
        bool pesquisada = false;
        QString versaoAntes;
        QString versaoDepois;
        QString erroConexao;
        int tentativas = 0;
        QJsonArray scripts;
        bool comOutrosUsuarios = false;
        QString resultadoNaoGravado;
        QMap<QString, QJsonObject> entregas; // by month and store
        QString erroEntrega;
        qint64 milissegundos = 0;
    };
    Loja& loja(const TLojaIdentidade& identidade);
    static QJsonObject lojaJson(const Loja& loja);

    QDateTime m_inicio;
    QList<int> m_ordem;
    QMap<int, Loja> m_lojas;
};
