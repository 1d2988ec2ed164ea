// The search and the application inside the main window, against the real
// server: the cases that need the window's own state (the connection list
// after a search, the check box "Forçar atualização").
#include "TestSupport.h"
#include "UpdateRunFixture.h"
#include "app/uFrmPrincipalUpdate.h"
#include "data/uDmAdm.h"
#include "data/uDmLoja.h"
#include "lib/bibliotecaDB.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"

#include <QApplication>
#include <QCheckBox>

#include <functional>

namespace {
// Provides the QApplication as a global gtest environment, so it exists before any fixture and is
// destroyed after the last test. argc and argv are static because QApplication needs them to stay
// valid for its whole life.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_update_window";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
// Registration runs during static initialisation, before the tests start; gtest takes ownership of
// the environment object.
[[maybe_unused]] const auto* const qtApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

// What the search left on one connection of the list.
struct ConnectionState {
    // Stays empty when the search left no error on the connection.
    QString msgErro;
    // -1 is what stateOf returns when the name is not found, so a failed lookup cannot pass for a
    // real count of 0.
    int qtPelstrom = -1;
};

class UpdateWindowTest : public UpdateRunFixture {
protected:
    // Returns early when the base fixture skipped, for example with no server, or failed fatally,
    // so the ini is written only after a complete base setup.
    void SetUp() override
    {
        UpdateRunFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        writeIni(echo_->url());
    }

    // The window is destroyed before the program data it was constructed from. Settings are
    // reloaded and any termination request is cleared, so the next test starts clean.
    void TearDown() override
    {
        window_.reset();
        dados_.reset();
        reloadSettings();
        clearTerminationRequest();
    }

    // The window as an interactive start creates it, over the program folder.
    TFrmPrincipal& openWindow(const QList<StoreConnection>& connections)
    {
        // Destroys any previous window and data, in that order, before writing the connection
        // config and reloading settings. The new TDadosPrograma therefore reads the new
        // configuration. A zero pause means a retry starts at once, and FormCreate runs the
        // start-up the window performs when shown interactively.
        window_.reset();
        dados_.reset();
        writeConfig(connections);
        setAppFolder(folder_.path());
        reloadSettings();
        dados_ = std::make_unique<TDadosPrograma>();
        window_ = std::make_unique<TFrmPrincipal>(*dados_);
        window_->atualizacao().pausaAntesDaNovaTentativaMs = 0;
        window_->FormCreate();
        return *window_;
    }

    // Moves the connection table's current row to the named connection. When no row matches, it
    // records a non-fatal failure and returns the default state, an empty error and a count of -1.
    ConnectionState stateOf(const QString& nome)
    {
        MemTable& conexoes = dados_->loja.cdsCfgConexao;
        if (!conexoes.locate({QStringLiteral("Nome")}, {nome})) {
            ADD_FAILURE() << "no connection " << nome.toStdString();
            return {};
        }
        return {conexoes.fieldByName(QStringLiteral("MsgErro")).asString(),
            conexoes.fieldByName(QStringLiteral("QtPelstrom")).asInteger()};
    }

    // Versions of the pending rows of one connection, in table order.
    QStringList pendingOf(const QString& nome)
    {
        // Called only to locate the connection's row, so that cdsDbVersao shows that connection's
        // pending scripts; the loop then reads their versions.
        stateOf(nome);
        QStringList versions;
        MemTable& scripts = dados_->adm.cdsDbVersao;
        for (scripts.first(); !scripts.eof(); scripts.next())
            versions.append(scripts.fieldByName(QStringLiteral("Versao")).asString());
        return versions;
    }

    // Texts the recording host showed under the kind "error", in the order they were shown.
    QStringList errorsShown() const { return screen_.host.texts(QStringLiteral("error")); }

    // Declared before dados_ and window_, so it is destroyed after them and still records anything
    // they show during teardown.
    RecordingUiScope screen_;
    std::unique_ptr<TDadosPrograma> dados_;
    std::unique_ptr<TFrmPrincipal> window_;
};

using SearchTest = UpdateWindowTest;
using ApplyTest = UpdateWindowTest;
}

TEST_F(SearchTest, OfflineConnectionGetsItsErrorAndNoCountWhileTheOthersGetTheirs)
{
    // Each case takes one store offline after a successful search and names a fragment of the
    // client error expected in MsgErro.
    struct Case {
        const char* name;
        std::function<void(MemTable&)> takeOffline;
        QString clientError;
    };
    // The store is taken offline in one of two ways: its port is pointed at one where nothing
    // listens, or a missing subfolder is appended to its path.
    const QList<Case> cases = {
        {"port where nothing listens",
            [](MemTable& c) { c.fieldByName(QStringLiteral("Porta")).setAsInteger(closedPort()); },
            QStringLiteral("Unable to complete network request")},
        {"missing folder",
            [](MemTable& c) {
                c.fieldByName(QStringLiteral("Path")).setAsString(c.fieldByName(QStringLiteral("Path")).asString()
                    + QStringLiteral("/nao-existe"));
            },
            QStringLiteral("I/O error")},
    };
    // 2026.04 is inactive.
    for (int mes = 1; mes <= 4; ++mes)
        addScript(QStringLiteral("2026.0%1").arg(mes), QStringLiteral("update Param01 set Nfe_Email = %1").arg(mes),
            QStringLiteral("2026-0%1-02 09:00").arg(mes), mes == 4 ? QStringLiteral("N") : QStringLiteral("S"));
    // The first store already has the first script's version, so it sees two pending scripts; the
    // other two stores start below all of them and see three. The fourth script is inactive and is
    // never counted.
    const auto first = newStore(QStringLiteral("2026.01"));
    const auto second = newStore(QStringLiteral("2025.12"));
    const auto third = newStore(QStringLiteral("2025.12"));
    const QString centro = QStringLiteral("Loja Centro"), sul = QStringLiteral("Loja Sul"),
                  norte = QStringLiteral("Loja Norte");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window and the data are rebuilt for each case over the same three stores, so each
        // case starts from a fresh search.
        TFrmPrincipal& window = openWindow(
            {connectionTo(centro, *first), connectionTo(sul, *second), connectionTo(norte, *third)});
        ASSERT_TRUE(window.DbPesquisarScript());
        // Sul must show three pending scripts before it is taken offline; the later 0 then shows
        // that the count was reset, not kept from this search.
        ASSERT_EQ(stateOf(sul).qtPelstrom, 3);

        // Its rows of the first search must not survive as its count.
        MemTable& conexoes = dados_->loja.cdsCfgConexao;
        ASSERT_TRUE(conexoes.locate({QStringLiteral("Nome")}, {sul}));
        conexoes.edit();
        c.takeOffline(conexoes);
        conexoes.post();
        // The second search runs with Sul now unreachable, while Centro and Norte still answer.
        ASSERT_TRUE(window.DbPesquisarScript());

        EXPECT_EQ(stateOf(centro).msgErro, QString());
        EXPECT_EQ(pendingOf(centro), (QStringList{QStringLiteral("2026.02"), QStringLiteral("2026.03")}));
        EXPECT_EQ(stateOf(centro).qtPelstrom, 2);
        const ConnectionState offline = stateOf(sul);
        EXPECT_TRUE(offline.msgErro.contains(c.clientError)) << offline.msgErro.toStdString();
        // An offline connection gets 0, not the 3 its rows showed after the first search.
        EXPECT_EQ(offline.qtPelstrom, 0);
        EXPECT_EQ(stateOf(norte).msgErro, QString());
        EXPECT_EQ(pendingOf(norte),
            (QStringList{QStringLiteral("2026.01"), QStringLiteral("2026.02"), QStringLiteral("2026.03")}));
        EXPECT_EQ(stateOf(norte).qtPelstrom, 3);
        // The failure stays in the connection's own row; no error dialog is expected for it.
        EXPECT_TRUE(errorsShown().isEmpty()) << errorsShown().join(QLatin1Char('\n')).toStdString();
    }
}

// The version update of 2026.09 breaks a check of the store, after the
// script itself ran.
TEST_F(ApplyTest, ScriptNamingParam01AndDbVersaoIsCommittedBeforeItsVersionUpdate)
{
    // Each case gives a script and whether its change is expected to survive the failed version
    // update.
    struct Case {
        QString script;
        bool committedEarly;
    };
    // Scripts whose text names both Param01 and DbVersao, in any letter case and even inside a
    // comment, are expected to be committed on their own. The plain update, and the one whose
    // table name is split inside a dynamic statement, are expected to be undone together with the
    // version.
    const QList<Case> cases = {
        {QStringLiteral("update PARAM01 set Nfe_Email = 7 where dbversao is not null"), true},
        {QStringLiteral("update param01 set nfe_email = 7 /* dBvErSaO */"), true},
        {QStringLiteral("update Param01 set Nfe_Email = 7"), false},
        {QStringLiteral("execute block as begin execute statement 'update Param' || '01 set Nfe_Email = 7 "
                        "where DbVersao is not null'; end"),
            false},
    };
    const QString versao = QStringLiteral("2026.09");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        // Empties the script list so only this case's script is pending.
        admin_->execute(QStringLiteral("delete from DbVersao"));
        addScript(versao, c.script);
        const auto store = newStore(QStringLiteral("2026.00"));
        // The check rejects the new version value, so the script itself runs but the version
        // update that follows it fails.
        store->execute(
            QStringLiteral("alter table Param01 add constraint CK_Param01_Versao check (DbVersao <> '2026.09')"));
        TFrmPrincipal& window = openWindow({connectionTo(QStringLiteral("Loja Centro"), *store)});
        ASSERT_TRUE(window.DbPesquisarScript());

        // The run still returns true; the failure is reported in the result row instead.
        EXPECT_TRUE(window.DbAtualizar(1));

        const QVariant nfeEmail = selectValue(*store, QStringLiteral("select Nfe_Email from Param01"));
        // A valid value means the script's update survived the failure; an invalid one means it
        // was undone with the version update.
        EXPECT_EQ(nfeEmail.isValid(), c.committedEarly);
        EXPECT_EQ(storeVersion(*store), QStringLiteral("2026.00"));
        ResultRow row;
        // Keeps the last result row written for this store's folder; the error text must name the
        // violated check and end with a blank line followed by the version update statement.
        for (const ResultRow& r : resultRows())
            if (r.dbPath == store->folder())
                row = r;
        EXPECT_EQ(row.atualizado, QStringLiteral("N"));
        EXPECT_TRUE(row.erro.contains(QStringLiteral("CK_PARAM01_VERSAO"))) << row.erro.toStdString();
        EXPECT_TRUE(row.erro.endsWith(QStringLiteral("\r\n\r\nupdate Param01 set DbVersao='2026.09'")))
            << row.erro.toStdString();
    }
}

TEST_F(ApplyTest, OtherUsersAttachedKeepTheDatabaseUnlessTheUpdateIsForced)
{
    // Each case sets whether the update is forced and whether a second attachment is open, and
    // gives whether the script is expected to be applied.
    struct Case {
        const char* name;
        bool forcar;
        bool otherUser;
        bool applied;
    };
    const QList<Case> cases = {
        {"another user, not forced", false, true, false},
        {"another user, forced", true, true, true},
        // The server's own attachments (garbage collector, cache writer) are nobody.
        {"no other user, not forced", false, false, true},
    };
    addScript(QStringLiteral("2026.01"), QStringLiteral("update Param01 set Nfe_Email = 1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = newStore(QStringLiteral("2025.12"));
        TFrmPrincipal& window = openWindow({connectionTo(QStringLiteral("Loja Centro"), *store)});
        window.cbAtualizacaoForcar->setChecked(c.forcar);
        // A second attachment made by the test; it stays unconnected in the case without another
        // user and is released at the end of each iteration.
        FbConnection otherUser;
        if (c.otherUser) {
            store->configure(otherUser);
            otherUser.connect();
        }
        ASSERT_TRUE(window.DbPesquisarScript());

        EXPECT_TRUE(window.DbAtualizar(1));

        // An applied script moves the store to the new version and leaves no pending count; a
        // skipped database keeps its old version and its one pending script.
        EXPECT_EQ(storeVersion(*store), c.applied ? QStringLiteral("2026.01") : QStringLiteral("2025.12"));
        EXPECT_EQ(stateOf(QStringLiteral("Loja Centro")).qtPelstrom, c.applied ? 0 : 1);
        // A skipped database gets no result row at all; an applied one gets exactly one.
        int rows = 0;
        for (const ResultRow& r : resultRows())
            rows += r.dbPath == store->folder() ? 1 : 0;
        EXPECT_EQ(rows, c.applied ? 1 : 0);
    }
}

TEST_F(ApplyTest, TheListKeepsItsViewAndCurrentRowAfterTheRun)
{
    // Each case gives whether the store at the current row is made unreachable after the search.
    struct Case {
        const char* name;
        bool lastUnreachable; // after the search: that store fails alone
    };
    const QList<Case> cases = {
        {"run to its end", false},
        {"store that cannot be opened", true},
    };
    addScript(QStringLiteral("2026.01"), QStringLiteral("update Param01 set Nfe_Email = 1"));
    // Only connections 1 and 3 stay visible, so record 2 of the filtered view is Loja 3.
    const QString filtro = QStringLiteral("(Nr in (1, 3))");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = newStore(QStringLiteral("2025.12"));
        const auto second = newStore(QStringLiteral("2025.12"));
        const auto third = newStore(QStringLiteral("2025.12"));
        TFrmPrincipal& window = openWindow({connectionTo(QStringLiteral("Loja 1"), *first),
            connectionTo(QStringLiteral("Loja 2"), *second), connectionTo(QStringLiteral("Loja 3"), *third)});
        MemTable& conexoes = dados_->loja.cdsCfgConexao;
        DbCdsFilter(conexoes, filtro);
        ASSERT_TRUE(window.DbPesquisarScript());
        // The current row moves to Loja 3 after the search, so in the second case only that store
        // fails when the update runs.
        conexoes.setRecNo(2);
        if (c.lastUnreachable) {
            conexoes.edit();
            conexoes.fieldByName(QStringLiteral("Porta")).setAsInteger(closedPort());
            conexoes.post();
        }

        EXPECT_TRUE(window.DbAtualizar(1));

        // After the run the same filter, filtered state and current row must be back in place,
        // even when a store failed.
        EXPECT_EQ(conexoes.filter(), filtro);
        EXPECT_TRUE(conexoes.filtered());
        EXPECT_EQ(conexoes.recNo(), 2);
        EXPECT_EQ(conexoes.fieldByName(QStringLiteral("Nome")).asString(), QStringLiteral("Loja 3"));
        EXPECT_EQ(storeVersion(*first), QStringLiteral("2026.01"));
        // Loja 2 is hidden by the filter, so it keeps its old version.
        EXPECT_EQ(storeVersion(*second), QStringLiteral("2025.12"));
        EXPECT_EQ(storeVersion(*third), c.lastUnreachable ? QStringLiteral("2025.12") : QStringLiteral("2026.01"));
        // The final search ran, also after the store that could not be opened.
        EXPECT_EQ(stateOf(QStringLiteral("Loja 1")).qtPelstrom, 0);
        EXPECT_EQ(stateOf(QStringLiteral("Loja 3")).msgErro.isEmpty(), !c.lastUnreachable);
    }
}

TEST_F(SearchTest, PopupSearchLooksAtTheCurrentConnectionOnlyAndEnablesUpdate)
{
    addScript(QStringLiteral("2026.01"), QStringLiteral("update Param01 set Nfe_Email = 1"));
    const auto first = newStore(QStringLiteral("2025.12"));
    const auto second = newStore(QStringLiteral("2025.12"));
    TFrmPrincipal& window = openWindow(
        {connectionTo(QStringLiteral("Loja 1"), *first), connectionTo(QStringLiteral("Loja 2"), *second)});
    MemTable& conexoes = dados_->loja.cdsCfgConexao;
    // With no filter, record 2 is Loja 2. The popup search must look at that row only and leave
    // the filter off and the row in place.
    conexoes.setRecNo(2);
    ASSERT_FALSE(window.btnAtualizacaoAtualizar->isEnabled());

    window.Pesquisar1->trigger();

    EXPECT_TRUE(window.btnAtualizacaoAtualizar->isEnabled());
    EXPECT_FALSE(conexoes.filtered());
    EXPECT_EQ(conexoes.recNo(), 2);
    EXPECT_EQ(stateOf(QStringLiteral("Loja 2")).qtPelstrom, 1);
    EXPECT_EQ(stateOf(QStringLiteral("Loja 2")).msgErro, QString());
    // Loja 1 was never searched, so it keeps the message a connection has before any search.
    EXPECT_EQ(stateOf(QStringLiteral("Loja 1")).msgErro, QStringLiteral("Banco não foi conectado")) << "not searched";
    EXPECT_TRUE(errorsShown().isEmpty()) << errorsShown().join(QLatin1Char('\n')).toStdString();
}

// Each case gives the store's starting version, its version after the popup update, and how many
// result rows it gets.
TEST_F(ApplyTest, PopupUpdateSearchesAnUnsearchedRowFirstAndAppliesWhatItFinds)
{
    struct Case {
        const char* name;
        QString version;
        QString after;
        int resultRows;
    };
    const QList<Case> cases = {
        {"pending script found", QStringLiteral("2025.12"), QStringLiteral("2026.01"), 1},
        {"nothing pending: only searched", QStringLiteral("2026.01"), QStringLiteral("2026.01"), 0},
    };
    addScript(QStringLiteral("2026.01"), QStringLiteral("update Param01 set Nfe_Email = 1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The other store also starts at the old version; it must keep it, which shows that only
        // the current row is handled.
        const auto other = newStore(QStringLiteral("2025.12"));
        const auto store = newStore(c.version);
        TFrmPrincipal& window = openWindow(
            {connectionTo(QStringLiteral("Outra"), *other), connectionTo(QStringLiteral("Loja"), *store)});
        // Selects Loja, the second connection, without running a search first.
        dados_->loja.cdsCfgConexao.setRecNo(2);

        // The popup update must search the row itself before it applies anything; with nothing
        // pending it only searches and writes no result row.
        window.Atualizar1->trigger();

        EXPECT_EQ(storeVersion(*store), c.after);
        EXPECT_EQ(storeVersion(*other), QStringLiteral("2025.12"));
        int rows = 0;
        for (const ResultRow& r : resultRows())
            rows += r.dbPath == store->folder() ? 1 : 0;
        EXPECT_EQ(rows, c.resultRows);
        EXPECT_EQ(stateOf(QStringLiteral("Loja")).msgErro, QString());
        EXPECT_FALSE(dados_->loja.cdsCfgConexao.filtered());
        EXPECT_TRUE(errorsShown().isEmpty()) << errorsShown().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(SearchTest, SearchButtonEnablesUpdate)
{
    const auto store = newStore(QStringLiteral("2025.12"));
    TFrmPrincipal& window = openWindow({connectionTo(QStringLiteral("Loja"), *store)});
    // The update button stays disabled until a search has run.
    ASSERT_FALSE(window.btnAtualizacaoAtualizar->isEnabled());
    window.btnAtualizacaoPesquisar->click();
    EXPECT_TRUE(window.btnAtualizacaoAtualizar->isEnabled());
    EXPECT_EQ(stateOf(QStringLiteral("Loja")).msgErro, QString());
}
