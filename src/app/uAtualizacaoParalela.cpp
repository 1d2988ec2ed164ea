/*
 * Runs indexed tasks on a small pool of threads, and uses it to read every store's version ahead
 * of the search and to apply many stores' scripts at once. Each thread claims the next unclaimed
 * index under a mutex, runs the task outside it, and marks the index done, so the main thread can
 * wait for any one index in any order. Every connection a worker uses is created and configured on
 * the main thread from the data modules before the pool starts. Workers write only into their own
 * slot of a pre-sized result vector.
 */
#include "app/uAtualizacaoParalela.h"

#include "app/uAtualizacaoBancos.h"
#include "data/uDmAdm.h"
#include "data/uDmLoja.h"
#include "lib/bibliotecaDB.h"
#include "platform/SilentAbort.h"
#include "platform/firebird/FbConnection.h"
#include "platform/firebird/FbQuery.h"
#include "platform/firebird/FbTransaction.h"

#include <QElapsedTimer>

#include <algorithm>

TFilaParalela::TFilaParalela(int threads, int quantidade, std::function<void(int)> tarefa)
    : m_tarefa(std::move(tarefa)), m_concluidas(static_cast<size_t>(std::max(quantidade, 0)), false)
{
    // No more threads than tasks are started: 4 threads for 2 tasks start only 2. Work begins
    // before the constructor returns.
    const int total = std::min(threads, quantidade);
    for (int i = 0; i < total; ++i)
        m_threads.emplace_back([this] { trabalhar(); });
}

TFilaParalela::~TFilaParalela()
{
    // Each thread returns only once every index has been claimed, so destruction waits for all
    // tasks to finish.
    for (std::thread& thread : m_threads)
        thread.join();
}

void TFilaParalela::trabalhar()
{
    for (;;) {
        int indice = 0;
        {
            const std::lock_guard<std::mutex> trava(m_mutex);
            // Indices are claimed in increasing order under the lock, so each task runs exactly
            // once.
            if (m_proxima >= static_cast<int>(m_concluidas.size()))
                return;
            indice = m_proxima++;
        }
        try {
            m_tarefa(indice);
        } catch (const std::exception& e) {
            // The tasks turn their own failures into results; this is a fault.
            qWarning("parallel task %d failed: %s", indice, e.what());
        }
        {
            const std::lock_guard<std::mutex> trava(m_mutex);
            // The flag is set even after a thrown task, so a waiter on that index is released.
            m_concluidas[static_cast<size_t>(indice)] = true;
        }
        // notify_all is used because waiters may wait on different indices.
        m_concluida.notify_all();
    }
}

void TFilaParalela::esperar(int indice)
{
    std::unique_lock<std::mutex> trava(m_mutex);
    // The predicate covers tasks already finished before the wait and spurious wakeups.
    m_concluida.wait(trava, [this, indice] { return m_concluidas[static_cast<size_t>(indice)]; });
}

void TFilaParalela::esperarTodas()
{
    for (int i = 0; i < static_cast<int>(m_concluidas.size()); ++i)
        esperar(i);
}

std::unique_ptr<FbConnection> ConexaoLojaAtual(TDmLoja& dmLoja)
{
    auto conexao = std::make_unique<FbConnection>();
    // The new connection is configured from the row the list is on, so the caller positions the
    // list first.
    dmLoja.IBServerLojaBeforeConnect(*conexao);
    return conexao;
}

std::unique_ptr<FbConnection> ConexaoAdm(TDmAdm& dmAdm)
{
    auto conexao = std::make_unique<FbConnection>();
    dmAdm.IBServerAdmBeforeConnect(*conexao);
    return conexao;
}

namespace {
// What the version readers share with the main thread while they work.
struct LeituraDeVersoes {
    std::vector<std::unique_ptr<FbConnection>> conexoes;
    std::vector<TVersaoLida> lidas;
    std::unique_ptr<TFilaParalela> fila;
};
}

namespace {
// A second attachment, as the delivery step of the one-at-a-time search has.
void lerEntrega(FbConnection& conexao, TVersaoLida& lida)
{
    TEntregaLida entrega;
    try {
        conexao.connect();
        entrega = EntregaLer(conexao);
    } catch (const std::exception& e) {
        // A failure to connect or read is reported as both the e-mail and the store-list error.
        entrega.msgErroEmail = errorText(e);
        entrega.msgErroLojas = entrega.msgErroEmail;
    }
    // The connection is disconnected on both paths.
    conexao.disconnect();
    lida.entrega = entrega;
}
}

std::function<TVersaoLida(int posicao)> LerVersoesEmParalelo(TDmLoja& dmLoja, int paralelo, bool comEntrega)
{
    // The shared state lives as long as the returned reader. fila is declared last, so it is
    // destroyed first, joining the threads before the vectors they write into go away.
    auto leitura = std::make_shared<LeituraDeVersoes>();
    MemTable& conexoes = dmLoja.cdsCfgConexao;
    const int registro = conexoes.recNo();
    for (conexoes.first(); !conexoes.eof(); conexoes.next())
        leitura->conexoes.push_back(ConexaoLojaAtual(dmLoja));
    if (registro > 0)
        conexoes.setRecNo(registro);
    // Results are sized before the pool starts, so each worker writes into a fixed slot.
    leitura->lidas.resize(leitura->conexoes.size());
    // The task captures a raw pointer, because capturing the shared pointer would tie the state to
    // its own queue.
    LeituraDeVersoes* dados = leitura.get();
    leitura->fila = std::make_unique<TFilaParalela>(paralelo, static_cast<int>(dados->conexoes.size()),
        [dados, comEntrega](int i) {
            QElapsedTimer relogio;
            relogio.start();
            TVersaoLida& lida = dados->lidas[static_cast<size_t>(i)];
            lida.milissegundos = 0;
            lida.versao = DbLojaVersaoLer(*dados->conexoes[static_cast<size_t>(i)], true, lida.msgErro, lida.conectado);
            if (lida.conectado && comEntrega)
                lerEntrega(*dados->conexoes[static_cast<size_t>(i)], lida);
            lida.milissegundos = relogio.elapsed();
        });
    return [leitura](int posicao) {
        // Positions are 1-based: position 3 waits for task 2 and returns a copy of its result.
        leitura->fila->esperar(posicao - 1);
        return leitura->lidas[static_cast<size_t>(posicao - 1)];
    };
}

QList<TAplicacaoResultado> AplicarEmParalelo(std::vector<TTrabalhoAplicacao>& trabalhos, int paralelo,
    bool forcarAtualizacao)
{
    std::vector<TAplicacaoResultado> resultados(trabalhos.size());
    {
        // The pool lives only inside this block; its destructor joins every thread, so all results
        // are written before they are copied out.
        TFilaParalela fila(paralelo, static_cast<int>(trabalhos.size()), [&](int i) {
            TTrabalhoAplicacao& trabalho = trabalhos[static_cast<size_t>(i)];
            std::unique_ptr<FbTransaction> transacao;
            std::unique_ptr<FbQuery> query;
            CriaTransaction(*trabalho.loja, transacao);
            CriaQuery(*trabalho.loja, query, transacao.get());
            TAplicacaoLoja aplicacao(*trabalho.loja, *transacao, *query, *trabalho.adm, trabalho.identidade);
            aplicacao.forcarAtualizacao = forcarAtualizacao;
            aplicacao.emThread = true;
            resultados[static_cast<size_t>(i)] = aplicacao.aplicar(trabalho.scripts);
            // The query and transaction are released before the admin connection is closed.
            query.reset();
            transacao.reset();
            trabalho.adm->disconnect();
        });
    }
    return QList<TAplicacaoResultado>(resultados.begin(), resultados.end());
}
