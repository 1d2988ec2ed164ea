#pragma once
#include <QList>
#include <QString>

#include <functional>

class FbConnection;
class FbQuery;
class FbTransaction;

// Who a store database is, as its result rows in the admin database name it.
struct TLojaIdentidade {
    int nr = 0;
    QString nome;
    QString servidor;
    QString path;
};

struct TScriptPendente {
    QString versao;
    QString script;
};

struct TScriptResultado {
    QString versao;
    bool aplicado = false;
    QString erro;
};

// What one store's application came to, in plain values: the parallel run's
// workers hand it to the main thread, which records it.
struct TAplicacaoResultado {
    // The store failed and deserves the retry.
    bool falhou = false;
    bool comOutrosUsuarios = false;
    // Set when the store could not be reached.
    QString erroConexao;
    // Set when a result row could not be written.
    QString resultadoNaoGravado;
    QList<TScriptResultado> scripts;
    qint64 milissegundos = 0;
};

// The application of one store database's pending scripts, over a store
// connection, its transaction and query, and the admin connection. Touches
// no in-memory table, so that it runs on any thread with connections of its own.
class TAplicacaoLoja {
public:
    TAplicacaoLoja(FbConnection& loja, FbTransaction& transacao, FbQuery& query, FbConnection& adm,
        TLojaIdentidade identidade);

    // "Forçar atualização": apply even while other users are attached.
    bool forcarAtualizacao = true;
    // Off the main thread: no cursor, no busy window.
    bool emThread = false;
    // After the other-users check, before the first script.
    std::function<void()> antesDosScripts;
    // After each script that was applied and committed.
    std::function<void()> aposScript;

    // Connects, applies in order until one fails, disconnects.
    TAplicacaoResultado aplicar(const QList<TScriptPendente>& scripts);

    bool outrosUsuariosConectados();
    bool scriptExecutar(const QString& script, const QString& versao);
    bool versaoAtualizadoAdd(bool atualizou, const QString& msg, const QString& versao);

private:
    void aplicarConectada(const QList<TScriptPendente>& scripts);
    bool aplicarScript(const TScriptPendente& pendente);
    void registrarFalhaDoCommit(const std::exception& erro, const QString& versao);
    void desfazerTrabalho();

    FbConnection& m_loja;
    FbTransaction& m_transacao;
    FbQuery& m_query;
    FbConnection& m_adm;
    TLojaIdentidade m_identidade;
    TAplicacaoResultado m_resultado;
};
