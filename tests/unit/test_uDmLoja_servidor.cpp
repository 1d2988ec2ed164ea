/*
 * Table-driven test of how the store's connection server text and database file path are built
 * from a host, port and folder, checking each case in turn.
 */
#include "data/uDmLoja.h"
#include "TestSupport.h"

TEST(StoreConnectionText, PortSuffixAndDatabaseFile)
{
    struct Case {
        const char* servidor;
        int porta;
        const char* path;
        const char* server;
        const char* database;
    };
    // Port 3050 adds no suffix, other ports append "/port" unless the host already has one, and
    // the file name joins with the folder's own separator.
    const Case cases[] = {
        {"192.168.0.10", 3050, "C:\\Dorlen", "192.168.0.10", "C:\\Dorlen\\DORLEN.GDB"},
        {"192.168.0.10", 3051, "C:\\Dorlen", "192.168.0.10/3051", "C:\\Dorlen\\DORLEN.GDB"},
        {"srv/3055", 3051, "/dados/loja", "srv/3055", "/dados/loja/DORLEN.GDB"},
        {"10.0.0.5/3052", 3050, "D:\\Dados", "10.0.0.5/3052", "D:\\Dados\\DORLEN.GDB"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's host.
        SCOPED_TRACE(c.servidor);
        EXPECT_EQ(DbLojaServidor(QString::fromUtf8(c.servidor), c.porta), QString::fromUtf8(c.server));
        EXPECT_EQ(DbLojaArquivo(QString::fromUtf8(c.path)), QString::fromUtf8(c.database));
    }
}
