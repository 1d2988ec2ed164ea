/*
 * Fills a test database, through plain SQL statements, with the sender account, accountant, three
 * stores and three invoices the delivery tests expect.
 */
#include "LojaEntrega.h"

#include "FbTestDatabase.h"
#include "lib/bibliotecaDB.h"

QString contadorEntrega()
{
    return QStringLiteral("contador@escritorio.test");
}

void prepararLojaEntrega(const FbTestDatabase& banco, int portaSmtp, const QDate& primeiroDia)
{
    // The user and password match SmtpTestServer::Options' defaults, so the test server accepts
    // this account without extra options.
    const QString smtp = QStringLiteral("insert into Cad_Email (id, Smtp, Porta, Usuario, Senha, Replay, Ssl) "
                                        "values (1, '127.0.0.1', %1, 'envio@loja.test', 's3nha;forte', '', 'N')");
    banco.execute(smtp.arg(portaSmtp));
    banco.execute(QStringLiteral("update Param01 set Nfe_Email=1"));
    banco.execute(QStringLiteral("insert into Loja01_Contador values (1, 'Maria José', '") + contadorEntrega()
        + QStringLiteral("')"));
    for (const char* loja :
        {"('01', 'Centro', 'AÇÃO COMÉRCIO LTDA', '12345678000195', 'centro@loja.test', 1, 'S')",
            "('02', 'Bairro', 'FILIAL LTDA', '12345678000276', null, null, 'S')",
            "('03', 'Fechada', 'ANTIGA LTDA', '12345678000357', null, 1, 'N')"})
        banco.execute(QStringLiteral("insert into loja01 (CodLoja, DescLoja, Razao_Social, Cnpj, Email, "
                                     "Contador_Id, Ativa) values ")
            + QString::fromUtf8(loja));
    const QDate mesAnterior = primeiroDia.addMonths(-1);
    const struct {
        int pedido;
        const char* loja;
        QDate data;
    } notas[] = {{1, "01", primeiroDia}, {2, "01", primeiroDia.addDays(9)}, {3, "02", mesAnterior}};
    for (const auto& n : notas) {
        banco.execute(QStringLiteral("insert into pedi01 (Pedido, Loja) values (%1, '%2')")
                .arg(n.pedido)
                .arg(QLatin1String(n.loja)));
        // arg() replaces every %1, so pedido 2 yields Numero 2, Chave 'NFe2' and its own XML text,
        // while the date from DbDataParaSqlAsp is inserted without quotes.
        banco.execute(QStringLiteral("insert into nota01 (Pedido, Data, Modelo, Numero, Chave, XmlDest) "
                                     "values (%1, %2, '55', %1, 'NFe%1', '<NFe>nota %1 ação</NFe>')")
                .arg(n.pedido)
                .arg(DbDataParaSqlAsp(n.data)));
    }
}
