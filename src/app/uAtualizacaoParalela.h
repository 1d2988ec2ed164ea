#pragma once
#include "app/uAplicacaoLoja.h"

#include <QList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FbConnection;
class TDmAdm;
class TDmLoja;
struct TVersaoLida;

// Runs tasks 0..quantidade-1 on up to `threads` threads, starting at once.
// The tasks touch no in-memory table; the main thread waits for each result
// in the order it needs them.
class TFilaParalela {
public:
    TFilaParalela(int threads, int quantidade, std::function<void(int)> tarefa);
    ~TFilaParalela();
    TFilaParalela(const TFilaParalela&) = delete;
    TFilaParalela& operator=(const TFilaParalela&) = delete;

    void esperar(int indice);
    void esperarTodas();

private:
    void trabalhar();

    std::function<void(int)> m_tarefa;
    std::mutex m_mutex;
    std::condition_variable m_concluida;
    std::vector<bool> m_concluidas;
    int m_proxima = 0;
    std::vector<std::thread> m_threads;
};

// One store database's application for a worker: connections of its own,
// set up on the main thread from the connection list and the settings.
struct TTrabalhoAplicacao {
    std::unique_ptr<FbConnection> loja;
    std::unique_ptr<FbConnection> adm;
    TLojaIdentidade identidade;
    QList<TScriptPendente> scripts;
};

// The store connection of the connection list's current row, for a worker.
std::unique_ptr<FbConnection> ConexaoLojaAtual(TDmLoja& dmLoja);
// An admin connection of its own, for a worker.
std::unique_ptr<FbConnection> ConexaoAdm(TDmAdm& dmAdm);

// Starts reading the version of every visible connection (and, comEntrega,
// what the delivery step needs of it), `paralelo` at a time; the answer
// gives what was read of the connection at a position (1-based, list
// order), waiting for it when needed.
std::function<TVersaoLida(int posicao)> LerVersoesEmParalelo(TDmLoja& dmLoja, int paralelo, bool comEntrega);

// Applies each store's scripts, `paralelo` stores at a time; results in the
// order of the work.
QList<TAplicacaoResultado> AplicarEmParalelo(std::vector<TTrabalhoAplicacao>& trabalhos, int paralelo,
    bool forcarAtualizacao);
