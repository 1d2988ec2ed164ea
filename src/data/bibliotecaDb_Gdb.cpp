/*
 * Finds the database client library and checks, through the server's system catalogue, whether a
 * table has a column. DbFbPathClientDLL tries the paths of DbFbClientCandidatos in their order.
 * DbFbExisteField runs one count query on the query object it is given.
 */
#include "data/bibliotecaDb_Gdb.h"

#include "lib/bibliotecaDB.h"
#include "platform/AppFolder.h"
#include "platform/firebird/FbQuery.h"

#include <QFileInfo>

QStringList DbFbClientCandidatos()
{
#ifdef Q_OS_WIN
    // The program's own folder comes first, so a library placed beside the executable wins over
    // any installed one.
    const QString own = appFolder() + QStringLiteral("\\fbclient.dll");
    return {own, QStringLiteral("C:\\Arquivos de programas\\Firebird\\Firebird_2_1\\bin\\fbclient.dll"),
        QStringLiteral("C:\\Arquivos de programas\\Firebird\\Firebird_2_0\\bin\\fbclient.dll"),
        QStringLiteral("C:\\Program Files\\Firebird\\Firebird_2_1\\bin\\fbclient.dll"),
        QStringLiteral("C:\\Program Files\\Firebird\\Firebird_2_0\\bin\\fbclient.dll"),
        QStringLiteral("C:\\Program Files (x86)\\Firebird\\Firebird_2_1\\bin\\fbclient.dll"),
        QStringLiteral("C:\\Program Files (x86)\\Firebird\\Firebird_2_0\\bin\\fbclient.dll")};
#else
    return {appFolder() + QStringLiteral("/libfbclient.so"),
        QStringLiteral("/usr/lib/x86_64-linux-gnu/libfbclient.so.2"), QStringLiteral("/usr/lib/libfbclient.so.2"),
        QStringLiteral("/opt/firebird/lib/libfbclient.so")};
#endif
}

QString DbFbPathClientDLL()
{
    // The first existing file wins; an empty answer means no candidate exists.
    for (const QString& candidato : DbFbClientCandidatos())
        if (QFileInfo(candidato).isFile()) // follows links
            return candidato;
    return QString();
}

bool DbFbExisteField(FbQuery& pQuery, const QString& pTableName, const QString& pFieldName)
{
    // Both names are passed through DbTextoParaSqlAsp and upper-cased on the server, so a name
    // given in lower or mixed case still matches the catalogue's upper-case entries.
    const QString sql = QStringLiteral("select count(*) as Qt\r\nfrom Rdb$Relation_Fields a\r\n"
                                       "where (a.Rdb$Relation_Name= upper(")
        + DbTextoParaSqlAsp(pTableName) + QStringLiteral("))") + QStringLiteral("\r\n")
        + QStringLiteral("  and (a.Rdb$Field_Name   = Upper(") + DbTextoParaSqlAsp(pFieldName) + QStringLiteral("))");
    if (!DbQryAbrir(pQuery, sql, false, false, true, true))
        return false;
    // Any non-zero count means the column exists.
    return pQuery.value(QStringLiteral("Qt")).toLongLong() != 0;
}
