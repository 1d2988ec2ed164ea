/*
 * Integration tests that run FbQuery against a Firebird database rebuilt from loja.sql for every
 * test, covering value conversion, row navigation, statements that return no rows, autocommit and
 * server error text. SetUp gives each test a fresh FbTestDatabase and an FbConnection configured
 * for it. Queries built on that connection without a transaction run in autocommit; the last test
 * passes an explicit FbTransaction instead. Failures arrive as FbError, whose text() is a series
 * of lines each led by a carriage return, and errorOf captures that text so a case can compare its
 * start.
 */
#include "FbTestDatabase.h"
#include "TestSupport.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbQuery.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {
class FbQueryTest : public ::testing::Test {
protected:
    // The availability check runs first, so a machine without a server skips the test before any
    // database is created. The connection is then pointed at a fresh copy built from loja.sql.
    void SetUp() override
    {
        PELSTROM_REQUIRE_FIREBIRD();
        database = std::make_unique<FbTestDatabase>(QStringLiteral("loja.sql"));
        database->configure(connection);
    }
    // Each test ends with its attachment closed, including when an ASSERT returned from the test
    // body early.
    void TearDown() override { connection.disconnect(); }

    // Runs a statement that returns no rows through a throwaway FbQuery in autocommit. A server
    // error propagates as FbError and fails the calling test.
    void exec(const QString& sql)
    {
        FbQuery query(connection);
        query.setSql(sql);
        query.execute();
    }

    // Held by pointer so the database is built in SetUp, after the availability check, rather than
    // when the fixture is constructed.
    std::unique_ptr<FbTestDatabase> database;
    FbConnection connection;
};

// Returns the text of the FbError thrown by execute. If nothing is thrown, the test is marked
// failed and an empty string is returned, so the caller's startsWith check fails as well.
QString errorOf(FbQuery& query)
{
    try {
        query.execute();
    } catch (const FbError& e) {
        return e.text();
    }
    ADD_FAILURE() << "no error for " << query.sql().toStdString();
    return {};
}
}

// Inserts one row with every column type filled and a second row that is entirely null. It then
// checks each value, its variant type, and the type fieldInfo reports. Both numeric(15,2) and
// decimal(4,3) are expected as Double, float is widened to Double, smallint arrives as Int, and
// the octets columns come back as QByteArray rather than text.
TEST_F(FbQueryTest, EveryColumnTypeArrivesAsItsQtValue)
{
    exec(QStringLiteral(
        "create table Tipos (C_SMALL smallint, C_INT integer, C_BIG bigint, C_NUM numeric(15,2),"
        " C_DEC decimal(4,3), C_DOUBLE double precision, C_FLOAT float, C_CHAR char(3), C_VARCHAR varchar(20),"
        " C_DATE date, C_TIME time, C_STAMP timestamp, C_TEXT blob sub_type text, C_BIN blob sub_type binary,"
        " C_BOOL boolean, C_OCTETS char(2) character set octets)"));
    exec(QStringLiteral(
        "insert into Tipos values (-12, 2000000000, 9000000000000000001, 1234567.89, -1.5, 2.5e10, 0.5,"
        " 'çã', 'Ação ''quote''', '2025-03-01', '14:30:05.123', '2025-05-26 23:59:58.250',"
        " 'Linha 1' || ascii_char(13) || ascii_char(10) || 'Nota fiscal é XML', x'00FF10', true, x'4142')"));
    exec(QStringLiteral("insert into Tipos (C_INT) values (null)"));

    FbQuery query(connection);
    // With nulls last, the row with C_SMALL -12 is current first and the all-null row comes
    // second.
    query.setSql(QStringLiteral("select * from Tipos order by C_SMALL nulls last"));
    query.open();
    ASSERT_EQ(query.recordCount(), 2);
    struct Expected {
        const char* field;
        QVariant value;
        QMetaType::Type type;
    };
    const Expected expected[] = {
        {"C_SMALL", -12, QMetaType::Int},
        {"C_INT", 2000000000, QMetaType::Int},
        {"C_BIG", qlonglong(9000000000000000001LL), QMetaType::LongLong},
        {"C_NUM", 1234567.89, QMetaType::Double},
        {"C_DEC", -1.5, QMetaType::Double},
        {"C_DOUBLE", 2.5e10, QMetaType::Double},
        {"C_FLOAT", 0.5, QMetaType::Double},
        {"C_CHAR", QStringLiteral("çã"), QMetaType::QString}, // fixed-length padding dropped
        {"C_VARCHAR", QStringLiteral("Ação 'quote'"), QMetaType::QString},
        {"C_DATE", QDate(2025, 3, 1), QMetaType::QDate},
        {"C_TIME", QTime(14, 30, 5, 123), QMetaType::QTime},
        {"C_STAMP", QDateTime(QDate(2025, 5, 26), QTime(23, 59, 58, 250)), QMetaType::QDateTime},
        {"C_TEXT", QStringLiteral("Linha 1\r\nNota fiscal é XML"), QMetaType::QString},
        {"C_BIN", QByteArray("\x00\xff\x10", 3), QMetaType::QByteArray},
        {"C_BOOL", true, QMetaType::Bool},
        {"C_OCTETS", QByteArray("AB"), QMetaType::QByteArray},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.field);
        const QString name = QString::fromLatin1(e.field);
        const QVariant value = query.value(name.toLower()); // names ignore case
        EXPECT_EQ(value.metaType().id(), int(e.type));
        EXPECT_EQ(value, e.value);
        // The field is looked up by its upper-case name here, while value() above used the
        // lower-case one; both must agree on the type.
        EXPECT_EQ(query.fieldInfo(query.fieldIndex(name)).valueType, e.type);
    }
    // Every column of the second row is null: value() gives an invalid QVariant and isNull is
    // true. eof stays false because this is still a fetched row.
    query.next();
    EXPECT_FALSE(query.eof());
    EXPECT_FALSE(query.value(QStringLiteral("C_INT")).isValid());
    EXPECT_TRUE(query.isNull(QStringLiteral("C_TEXT")));
    EXPECT_TRUE(query.isNull(QStringLiteral("C_DATE")));
}

// The block builds a 3000-character chunk from 1000 three-character units, which exactly fills
// varchar(3000). It then appends 20 chunks, giving 60000 characters stored in the blob.
TEST_F(FbQueryTest, LongTextBlobArrivesWhole)
{
    // Longer than one read of the client buffer, with multi-byte characters
    // falling on every boundary.
    exec(QStringLiteral(
        "execute block as\n"
        "  declare xml blob sub_type text = '';\n"
        "  declare chunk varchar(3000) = '';\n"
        "  declare i integer = 0;\n"
        "begin\n"
        "  while (i < 1000) do\n"
        "  begin\n"
        "    chunk = chunk || 'ção';\n"
        "    i = i + 1;\n"
        "  end\n"
        "  i = 0;\n"
        "  while (i < 20) do\n"
        "  begin\n"
        "    xml = xml || chunk;\n"
        "    i = i + 1;\n"
        "  end\n"
        "  insert into nota01 (Pedido, Data, Modelo, Numero, XmlDest) values (1, current_date, '55', 1, :xml);\n"
        "end"));
    FbQuery query(connection);
    query.setSql(QStringLiteral("select XmlDest from nota01"));
    query.open();
    // 20000 repeats of the three-character unit make the same 60000 characters as 20 chunks of
    // 1000 units.
    EXPECT_EQ(query.value(QStringLiteral("XmlDest")).toString(), QStringLiteral("ção").repeated(20000));
}

TEST_F(FbQueryTest, NavigatesTheFetchedRows)
{
    // The test relies on the system relations with ids 0, 1 and 2, which give Pedido 100, 101 and
    // 102.
    exec(QStringLiteral("insert into pedi01 (Pedido, Loja) select 100 + rdb$relation_id, '01' from rdb$relations"
                        " where rdb$relation_id < 3"));
    FbQuery query(connection);
    query.setSql(QStringLiteral("select Pedido from pedi01 order by Pedido"));
    query.open();
    EXPECT_TRUE(query.active());
    ASSERT_EQ(query.recordCount(), 3);
    // recNo counts from 1 on a non-empty result; the empty result in the next test reports 0.
    EXPECT_EQ(query.recNo(), 1);
    QList<int> seen;
    for (; !query.eof(); query.next())
        seen.append(query.value(QStringLiteral("PEDIDO")).toInt());
    EXPECT_EQ(seen, QList<int>({100, 101, 102}));
    EXPECT_EQ(query.value(QStringLiteral("Pedido")).toInt(), 102); // past the end the last row stays current
    query.first();
    EXPECT_FALSE(query.eof());
    EXPECT_EQ(query.value(0).toInt(), 100);
    query.last();
    EXPECT_EQ(query.value(0).toInt(), 102);
    EXPECT_EQ(query.recNo(), 3);
    // setRecNo also counts from 1, so 2 selects the middle row (101), and prior then steps back to
    // 100.
    query.setRecNo(2);
    EXPECT_EQ(query.value(0).toInt(), 101);
    query.prior();
    EXPECT_EQ(query.value(0).toInt(), 100);
    // Closing discards the fetched rows, so recordCount drops to 0 as well as active becoming
    // false.
    query.close();
    EXPECT_FALSE(query.active());
    EXPECT_EQ(query.recordCount(), 0);
}

TEST_F(FbQueryTest, EmptyResultKeepsTheFieldsAndAnswersEof)
{
    FbQuery query(connection);
    // A repeated alias gets a numeric suffix, so the second Descricao is listed as DESCRICAO_1.
    // Names are reported in upper case.
    query.setSql(QStringLiteral("select CodLoja, DescLoja as Descricao, 1 as Descricao from loja01"));
    query.open();
    EXPECT_TRUE(query.active());
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.recordCount(), 0);
    EXPECT_EQ(query.recNo(), 0);
    EXPECT_EQ(query.fieldNames(), QStringList({QStringLiteral("CODLOJA"), QStringLiteral("DESCRICAO"), QStringLiteral("DESCRICAO_1")}));
    EXPECT_TRUE(query.hasField(QStringLiteral("codloja")));
    EXPECT_FALSE(query.hasField(QStringLiteral("Nada")));
    // A known field with no current row yields an invalid QVariant; only an unknown name throws
    // PelstromError.
    EXPECT_FALSE(query.value(QStringLiteral("CodLoja")).isValid());
    EXPECT_THROW(query.value(QStringLiteral("Nada")), PelstromError);
}

// One FbQuery is reused across DDL, DML, an execute block and a returning update, with setSql
// replacing the statement between runs.
TEST_F(FbQueryTest, ExecutesStatementsDdlAndExecuteBlock)
{
    FbQuery query(connection);
    query.setSql(QStringLiteral("alter table Param01 add Extra varchar(10)"));
    query.execute();
    // DDL returns no result set, so the query is not active after it.
    EXPECT_FALSE(query.active());
    query.setSql(QStringLiteral("insert into pedi01 (Pedido, Loja) values (1, '01')"));
    query.execute();
    EXPECT_EQ(query.rowsAffected(), 1);
    query.setSql(QStringLiteral(
        "execute block as\n"
        "  declare i integer = 2;\n"
        "begin\n"
        "  while (i <= 5) do\n"
        "  begin\n"
        "    insert into pedi01 (Pedido, Loja) values (:i, '02');\n"
        "    i = i + 1;\n"
        "  end\n"
        "end"));
    // The block inserts Pedido 2 to 5 with Loja 02, four rows. The update then reports
    // rowsAffected 4, and together with Pedido 1, count(*) gives 5.
    query.execute();
    query.setSql(QStringLiteral("update pedi01 set Loja = '03' where Loja = '02'"));
    query.execute();
    EXPECT_EQ(query.rowsAffected(), 4);
    // An update with returning yields a row through execute, so the query becomes active and its
    // value is readable without open.
    query.setSql(QStringLiteral("update Param01 set Extra = 'x' returning Id, Extra"));
    query.execute();
    EXPECT_TRUE(query.active());
    EXPECT_EQ(query.value(QStringLiteral("EXTRA")).toString(), QStringLiteral("x"));
    query.setSql(QStringLiteral("select count(*) as Qt from pedi01"));
    query.open();
    EXPECT_EQ(query.value(QStringLiteral("Qt")).toInt(), 5);
}

// The writer's insert is committed implicitly, so a separate attachment to the same database
// counts the row: 1.
TEST_F(FbQueryTest, AutocommitMakesEveryStatementVisibleToOthers)
{
    FbQuery writer(connection);
    writer.setSql(QStringLiteral("insert into pedi01 (Pedido, Loja) values (7, '01')"));
    writer.execute();
    FbConnection other;
    database->configure(other);
    FbQuery reader(other);
    reader.setSql(QStringLiteral("select count(*) from pedi01"));
    reader.open();
    EXPECT_EQ(reader.value(0).toInt(), 1);
    // TearDown disconnects only the fixture's connection, so this extra attachment is closed here.
    other.disconnect();
}

TEST_F(FbQueryTest, ServerErrorsComeAsCarriageReturnLines)
{
    FbQuery query(connection);
    struct Case {
        const char* name;
        QString sql;
        QString expectedStart;
    };
    // The cases depend on loja.sql: Param01 already holds Id 1 under a key named PK_PARAM01, and a
    // trigger LOJA01_BI on loja01 raises EXC_CAMPO_BRANCO for a blank description. Only the start
    // of each message is compared, so further lines do not matter.
    const Case cases[] = {
        {"syntax", QStringLiteral("selec 1 from rdb$database"),
            QStringLiteral("\rDynamic SQL Error\rSQL error code = -104\rToken unknown - line 1, column 1\rselec")},
        {"unknown column", QStringLiteral("select Nome from loja01"),
            QStringLiteral("\rDynamic SQL Error\rSQL error code = -206\rColumn unknown\rNOME\rAt line 1, column 8")},
        {"duplicate key", QStringLiteral("insert into Param01 (Id) values (1)"),
            QStringLiteral("\rviolation of PRIMARY or UNIQUE KEY constraint \"PK_PARAM01\" on table \"PARAM01\"")},
        {"trigger exception", QStringLiteral("insert into loja01 (CodLoja, DescLoja) values ('01', ' ')"),
            QStringLiteral("\rexception 1\rEXC_CAMPO_BRANCO\rInforme a descrição da loja.\rAt trigger 'LOJA01_BI'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        query.setSql(c.sql);
        const QString text = errorOf(query);
        EXPECT_TRUE(text.startsWith(c.expectedStart)) << text.toStdString();
        // A failed execute leaves the query inactive, so the next case starts from a clean state.
        EXPECT_FALSE(query.active());
    }
    query.setSql(QStringLiteral("select count(*) from loja01"));
    query.open(); // the connection is still usable
    EXPECT_EQ(query.value(0).toInt(), 0);
}

// Pedido 1 gives 10 / (2 - 1) = 10, while Pedido 2 gives 10 / 0. The error is therefore raised
// while rows are being fetched, not when the statement is prepared.
TEST_F(FbQueryTest, FailureWhileFetchingLeavesTheQueryReusable)
{
    exec(QStringLiteral("insert into pedi01 (Pedido, Loja) values (1, '01')"));
    exec(QStringLiteral("insert into pedi01 (Pedido, Loja) values (2, '01')"));
    // An explicit transaction lets the delete and the reopened query share one context, and the
    // final rollback undoes the delete.
    FbTransaction transaction(connection);
    FbQuery query(connection, &transaction);
    query.setSql(QStringLiteral("select 10 / (2 - Pedido) as Q from pedi01 order by Pedido"));
    try {
        query.open();
        FAIL() << "the second row divides by zero";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("\rarithmetic exception, numeric overflow, or string truncation\rInteger divide by zero.")))
            << e.text().toStdString();
    }
    // The failure mid-fetch drops the partial result: the first row's 10 is not kept, and
    // recordCount is 0.
    EXPECT_FALSE(query.active());
    EXPECT_EQ(query.recordCount(), 0);
    FbQuery cleaner(connection, &transaction);
    cleaner.setSql(QStringLiteral("delete from pedi01 where Pedido = 2"));
    cleaner.execute();
    // With Pedido 2 deleted in the same transaction, reopening the same query yields only 10 / (2
    // - 1) = 10.
    query.open();
    ASSERT_EQ(query.recordCount(), 1);
    EXPECT_EQ(query.value(QStringLiteral("Q")).toInt(), 10);
    transaction.rollback();
}
