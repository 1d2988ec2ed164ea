// One store-month exported and zipped by the delivery units, against a store
// database filled by bench/delivery.sh. Prints the wall time of each step.
//
//   bench_delivery SERVER DATABASE USER PASSWORD ROOT STORE YEAR MONTH
#include "delivery/XmlEntrega.h"
#include "platform/firebird/FbConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 9) {
        std::fprintf(stderr, "usage: bench_delivery SERVER DATABASE USER PASSWORD ROOT STORE YEAR MONTH\n");
        return 2;
    }
    FbConnection conexao;
    conexao.setServer(a[1]);
    conexao.setDatabase(a[2]);
    conexao.setUser(a[3]);
    conexao.setPassword(a[4]);
    conexao.setCharset(QStringLiteral("UTF8"));
    const XmlMesLoja mes {QStringLiteral("Bench"), a[7].toInt(), a[8].toInt(), a[6]};

    QElapsedTimer relogio;
    relogio.start();
    QString mensagem;
    if (!XmlExportar(conexao, a[5], mes, mensagem)) {
        std::fprintf(stderr, "export: %s\n", qPrintable(mensagem));
        return 1;
    }
    const qint64 exportMs = relogio.restart();
    QString zip;
    if (!XmlCompactar(a[5], mes, zip, mensagem)) {
        std::fprintf(stderr, "zip: %s\n", qPrintable(mensagem));
        return 1;
    }
    const qint64 zipMs = relogio.elapsed();
    std::printf("export %.2f s, zip %.2f s, folder %s\n", exportMs / 1000.0, zipMs / 1000.0,
        qPrintable(XmlPastaNome(a[5], mes)));
    return 0;
}
