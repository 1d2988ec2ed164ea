#pragma once
#include "platform/firebird/FbConnection.h"
#include "platform/memtable/DataSource.h"
#include "platform/memtable/MemTable.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <array>
#include <functional>
#include <vector>

struct TEntregaLida;

enum class TMoverPara { pParaCima, pParaBaixo };

// Server text for a store: the port goes after "/" unless the server already
// names one or it is the default 3050.
QString DbLojaServidor(const QString& pServidor, int pPorta);
// The store database file inside the configured folder.
QString DbLojaArquivo(const QString& pPath);
// The schema version a store database records (empty when unknown), read on
// a connection already set up for it, which is closed again. Never raises: a
// failure ends up in pMsgErro. pThread: called off the main thread.
QString DbLojaVersaoLer(FbConnection& pConexao, bool pThread, QString& pMsgErro, bool& pDbConnected);

// Store data module: the connection list, the delivery ledger and the store
// list, and the configuration file that keeps the first two between runs.
// Windows are passed as QObject* so the module runs without a display.
class TDmLoja : public QObject {
    Q_OBJECT
public:
    // Declares the tables and runs DataModuleCreate.
    explicit TDmLoja(QObject* parent = nullptr);
    ~TDmLoja() override;

    MemTable cdsCfgConexao{QStringLiteral("cdsCfgConexao")};
    MemTable cdsCfgConexaoEnviado{QStringLiteral("cdsCfgConexaoEnviado")};
    MemTable cdsCfgConexaoLoja01{QStringLiteral("cdsCfgConexaoLoja01")};
    DataSource dsCfgConexao{&cdsCfgConexao};
    DataSource dsCfgConexaoEnviado{&cdsCfgConexaoEnviado};
    DataSource dsCfgConexaoLoja01{&cdsCfgConexaoLoja01};

    // The connection list has edits not yet written to the file.
    bool vCdsCfgConexao_Alteracao = false;
    // Start month of the delivery ledger, fixed at creation.
    int vXmlEnvAno = 0;
    int vXmlEnvMes = 0;
    // true: the ledger shows only the start month of the current connection.
    bool vXmlShowSoUltimoMes = true;

    // The ledger's usual order: newest month first, then store.
    static QString cdsCfgConexaoEnviadoOrdem() { return QStringLiteral("Ano Desc, Mes Desc, Loja"); }

    void DataModuleCreate();
    void vXmlEnvIni(QDate hoje = QDate::currentDate());

    // Filters the store list and the ledger to the current connection.
    void cdsCfgConexaoEnviadoFilter();

    // The delivery operations on the current connection (and, for the last
    // four, the ledger's current row). Each answers false with the reason in
    // pMsgErro (empty when there was simply nothing to do); pDbConnected
    // tells whether the store connection was open at the end.
    // The sender account of the store database into the connection row.
    bool cdsCfgConexao_EmailEmiPesquisa(QObject* pChamadoPeloForm, QString& pMsgErro, bool& pDbConnected,
        bool pDesconectarAutomaticamente);
    // The active stores into the store list, then the start month's rows.
    bool cdsCfgConexaoLoja01_Alimenta(QObject* pChamadoPeloForm, QString& pMsgErro, bool& pDbConnected,
        bool pDesconectarAutomaticamente);
    // A start-month row for every active store without one; with automatic
    // delivery on, the start month is exported, zipped and mailed at once.
    // The first two (and so the third) from what a worker read of the current
    // connection's store database; only automatic delivery connects here.
    void cdsCfgConexao_EntregaRegistrar(QObject* pChamadoPeloForm, const TEntregaLida& pLida, QString& pMsgErroEmail,
        QString& pMsgErroLojas);
    bool cdsCfgConexaoEnviado_NewMes(QObject* pChamadoPeloForm, QString& pMsgErro, bool& pDbConnected,
        bool pDesconectarAutomaticamente);
    bool cdsCfgConexaoEnviado_Nota01PathXml(QString& pPath);
    bool cdsCfgConexaoEnviado_Nota01Export(QString& pMsgErro, bool& pDbConnected, bool pDesconectarAutomaticamente);
    bool cdsCfgConexaoEnviado_Nota01Compactar(QString& pMsgErro, bool& pDbConnected, QString& pZipFile,
        bool pDesconectarAutomaticamente);
    // Rebuilds the archive, then mails it; false when it was not sent.
    bool cdsCfgConexaoEnviado_Nota01EnviarEmail(QString& pMsgErro, bool& pDbConnected,
        bool pDesconectarAutomaticamente);

    // The frame of every store operation of the delivery: pMsgErro cleared,
    // the store connection (re)opened on the current connection, pDbConnected
    // set and the connection closed on request at the end, and any error
    // turned into false with its text in pMsgErro.
    bool DbLojaOperacao(QString& pMsgErro, bool& pDbConnected, bool pDesconectarAutomaticamente,
        const std::function<bool()>& pTrabalho);

    // Operations that walk or edit the ledger keep it in insertion order
    // while they work; the outermost one puts the usual order back.
    class OrdemLivre {
    public:
        explicit OrdemLivre(TDmLoja& dm);
        ~OrdemLivre();
        OrdemLivre(const OrdemLivre&) = delete;
        OrdemLivre& operator=(const OrdemLivre&) = delete;

    private:
        TDmLoja& m_dm;
    };

    // Exchanges the current connection with the one pQtReg rows away, each
    // taking its ledger and store rows along; a target outside the list
    // changes nothing.
    void ConexaoMover(QObject* pChamadoPeloForm, TMoverPara pMoverPara, int pQtReg);

    QString XmlConfigArquivo() const;
    bool XmlConfigArquivoExiste(QObject* pChamadoPeloForm, bool pMostrarMsg);
    // Replaces the three tables with the file's content. A file that cannot
    // be read or parsed raises PelstromError; an entry refused by the posting
    // rules ends the load with the silent abort, that entry left in insert mode.
    void XmlConfigLe(QObject* pChamadoPeloForm);
    // Rewrites the file from every connection and every ledger row. The old
    // file is replaced only by a complete new one; a failure raises
    // PelstromError after the tables' view is restored.
    void XmlConfigGrava(QObject* pChamadoPeloForm);

    // One connection for every store database: it reaches the database of
    // the list's current row, whose values it takes each time it connects.
    FbConnection IBServerLoja;
    void IBServerLojaBeforeConnect(FbConnection& Sender);
    // The schema version the current connection's database records (empty
    // when unknown). Never raises: a failure ends up in pMsgErro.
    QString Param01_DbVersao(QString& pMsgErro, bool& pDbConnected);

    void cdsCfgConexaoAfterInsert(MemTable& DataSet);
    void cdsCfgConexaoAfterEdit(MemTable& DataSet);
    void cdsCfgConexaoBeforePost(MemTable& DataSet);
    void cdsCfgConexaoAfterPost(MemTable& DataSet);
    void cdsCfgConexaoAfterScroll(MemTable& DataSet);
    void cdsCfgConexaoEnviadoAfterInsert(MemTable& DataSet);
    void cdsCfgConexaoEnviadoCalcFields(MemTable& DataSet);

signals:
    // A posting check refused the row: the grid puts the focus on this column.
    void focoNoCampo(const QString& fieldName);
    // A move exchanged these two connections: each number now belongs to the
    // other connection, so whatever is kept by number must follow.
    void conexoesTrocadas(int nrA, int nrB);

private:
    struct CopiaConexao;

    // Ledger fields looked up once: loading and saving walk every ledger row.
    struct CamposEnviado {
        MemField* lkChecar = nullptr;
        MemField* checar = nullptr;
        MemField* nr = nullptr;
        MemField* ano = nullptr;
        MemField* mes = nullptr;
        // Loja, Gerado, Compactado, Enviado: the ListLoja elements, in file order.
        std::array<MemField*, 4> listLoja{};
    } m_enviado;

    void declararCfgConexao();
    void declararCfgConexaoEnviado();
    void declararCfgConexaoLoja01();

    int m_ordemLivre = 0;

    // The store connection was opened on another connection's database.
    bool IBServerLojaEmOutroBanco() const;

    int proximoNr() const;
    struct RecusaMostrada {
        QVariantList linha;
        QString mensagem;
        bool operator==(const RecusaMostrada&) const = default;
    };
    RecusaMostrada m_recusaMostrada;
    static QVariantList valoresDaLinha(const MemTable& tabela);
    void recusarPost(const MemField& campo, const QString& mensagem);
    void recusarCaractereQueOXmlNaoAceita(MemTable& DataSet);

    // The freeze shared by the move and the write (the local routine
    // CdsHabilitar of each).
    void CdsHabilitar(QObject* pChamadoPeloForm, bool pHab);

    CopiaConexao copiarPosicao(int recNo);
    void gravarPosicao(int recNo, const CopiaConexao& copia, int nr);
    static void substituirLinhas(MemTable& destino, MemTable& origem, int nr);

    // The texts of a Banco entry and of a ListLoja, in the order the file
    // has them.
    using TextosBanco = std::array<QString, 7>;
    using TextosListLoja = std::array<QString, 4>;
    // Posts one connection; answers its number.
    int lerBanco(const TextosBanco& banco);
    void lerArqEnv(int nr, int ano, int mes, const std::vector<TextosListLoja>& listLojas);
};

extern TDmLoja* DmLoja;
