/*
 * Declares the fields of the store module's three in-memory tables: the connection list, the
 * ledger of delivered months per store, and the connection's store list. Each function only adds
 * fields to an empty MemTable, in the order given; the posting rules are kept elsewhere. The
 * ledger's function also installs the calculation that shows its check column as a mark.
 */
#include "data/uDmLojaTabelas.h"

#include "platform/memtable/MemTable.h"

void DeclararCfgConexao(MemTable& t)
{
    MemField& nr = t.addField(QStringLiteral("Nr"), FieldType::Integer);
    nr.setDisplayLabel(QStringLiteral("Nr."));
    // Nr 7 is shown as "007"; the ledger and store list use the same format so the three grids
    // line up.
    nr.setDisplayFormat(QStringLiteral("000"));
    t.addField(QStringLiteral("QtPelstrom"), FieldType::Integer);
    t.addField(QStringLiteral("MsgErro"), FieldType::String, 200);
    t.addField(QStringLiteral("Nome"), FieldType::String, 30);
    t.addField(QStringLiteral("Servidor"), FieldType::String, 60);
    t.addField(QStringLiteral("Path"), FieldType::String, 60).setDisplayLabel(QStringLiteral("Endereço"));
    t.addField(QStringLiteral("Porta"), FieldType::SmallInt);
    t.addField(QStringLiteral("Usuario"), FieldType::String, 20);
    t.addField(QStringLiteral("Senha"), FieldType::String, 30);
    // Wider than its one letter: " s " typed in the grid must reach the post
    // rule, which trims it and leaves "S" or "N".
    t.addField(QStringLiteral("XmlGerarAutomatico"), FieldType::String, 10)
        .setDisplayLabel(QStringLiteral("XML Automático"));
    // The lkEmailEmi_ fields hold the sender mail account copied into the connection row, not
    // typed in the connection grid.
    t.addField(QStringLiteral("lkEmailEmi_id"), FieldType::Integer);
    t.addField(QStringLiteral("lkEmailEmi_Porta"), FieldType::Integer);
    t.addField(QStringLiteral("lkEmailEmi_Smtp"), FieldType::String, 80);
    t.addField(QStringLiteral("lkEmailEmi_Usuario"), FieldType::String, 80);
    t.addField(QStringLiteral("lkEmailEmi_Senha"), FieldType::String, 60);
    // One character: the SSL choice is stored as a single letter, as XmlGerarAutomatico is after
    // the post rule trims it.
    t.addField(QStringLiteral("lkEmailEmi_Ssl"), FieldType::String, 1);
    t.addField(QStringLiteral("lkEmailEmi_Replay"), FieldType::String, 80);
}

void DeclararCfgConexaoEnviado(MemTable& t)
{
    // lk_Checar is the calculated column; Checar holds the boolean it is derived from.
    MemField& lkChecar = t.addField(QStringLiteral("lk_Checar"), FieldType::String, 1, true);
    MemField& checar = t.addField(QStringLiteral("Checar"), FieldType::Boolean);
    t.addField(QStringLiteral("Nr"), FieldType::Integer).setDisplayFormat(QStringLiteral("000"));
    t.addField(QStringLiteral("Ano"), FieldType::SmallInt);
    t.addField(QStringLiteral("Mes"), FieldType::SmallInt);
    t.addField(QStringLiteral("Loja"), FieldType::String, 20);
    t.addField(QStringLiteral("Gerado"), FieldType::String, 20);
    t.addField(QStringLiteral("Compactado"), FieldType::String, 20);
    t.addField(QStringLiteral("Enviado"), FieldType::String, 20);
    // The lambda keeps references to the two fields, so it depends on them staying at the
    // addresses addField returned for as long as the table exists.
    t.onCalcFields = [&lkChecar, &checar](MemTable&) {
        static const QString marca = QStringLiteral("X");
        // A true Checar shows "X", a false one an empty cell.
        lkChecar.setAsString(checar.asBoolean() ? marca : QString());
    };
}

void DeclararCfgConexaoLoja01(MemTable& t)
{
    t.addField(QStringLiteral("Nr"), FieldType::Integer).setDisplayFormat(QStringLiteral("000"));
    // Two characters: the store code also becomes part of the folder name "Loja" plus code.
    t.addField(QStringLiteral("CodLoja"), FieldType::String, 2);
    t.addField(QStringLiteral("DescLoja"), FieldType::String, 60);
    t.addField(QStringLiteral("Razao_Social"), FieldType::String, 80);
    t.addField(QStringLiteral("Cnpj"), FieldType::String, 18);
    t.addField(QStringLiteral("Email"), FieldType::String, 160);
    t.addField(QStringLiteral("lkContador_Nome"), FieldType::String, 80);
    t.addField(QStringLiteral("lkContador_EMail"), FieldType::String, 160);
}
