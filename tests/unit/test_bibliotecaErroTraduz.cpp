/*
 * Feeds database and system error texts through MessageTraduz and checks the Portuguese result,
 * one test per group of rules: user exception headers, connection failures, key violations,
 * invalid values, SQL errors, and window and mail phrases. Each group builds a list of named cases
 * for expectTranslations. The chain test shows that the first rule that recognises a text decides
 * the output. The table and key lookups give the same labels the key-violation message shows.
 */
#include "lib/bibliotecaErroTraduz.h"
#include "TestSupport.h"

// Database texts are shaped as the Firebird layer hands them over: every line
// of the status list preceded by a carriage return.
namespace {
struct Case {
    const char* name;
    QString input;
    QString expected;
};

// SCOPED_TRACE does not stop the loop on a mismatch, so one call reports every failing case, each
// tagged with its name.
void expectTranslations(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageTraduz(c.input), c.expected);
    }
}

// Suffix that follows the quoted host in every translated connection message. Its leading comma
// and CRLF breaks must match exactly, because the expected strings are built by concatenation
// around it.
const QString kRede = QStringLiteral(",\r\npodem existir problemas com a sua rede/internet ou com o servidor, \r\nverifique!");
}

TEST(MessageTraduz, UserExceptionHeaders)
{
    // The first "exception N" header is removed together with its line break, so "exception 1"
    // cannot match inside "exception 13". Exception names come from a fixed list tried in its own
    // order, and only the first entry found is removed. That is why CLIENTE_COM_TITULO goes while
    // VIOLACAO_PK, earlier in the text, stays. A trailing "At trigger" part is cut.
    expectTranslations({
        {"trigger exception keeps only its message",
            QStringLiteral("\rexception 13\rEXC_CAMPO_BRANCO\rInforme o nome\rAt trigger 'CLIE01_BI' line: 10, col: 5"),
            QStringLiteral("Informe o nome")},
        {"only the first exception number found is removed",
            QStringLiteral("\rexception 2\rA\rexception 13\rB"), QStringLiteral("A\rexception 13\rB")},
        {"exception 1 does not match inside exception 13's header",
            QStringLiteral("\rexception 13\rB\rexception 1x\r"), QStringLiteral("B\rexception 1x\r")},
        {"exception name removed with its line end",
            QStringLiteral("\rexception 7\rEXCLUIR_PRODUTO\rProduto em uso"), QStringLiteral("Produto em uso")},
        {"names are tried in table order, only the first one found goes",
            QStringLiteral("VIOLACAO_PK\rCLIENTE_COM_TITULO\rx"), QStringLiteral("VIOLACAO_PK\rx")},
    });
}

TEST(MessageTraduz, ConnectionErrors)
{
    // The host is cut together with its own quotes and then wrapped in another pair, so "srv"
    // appears as ""srv"". The line after the request chooses the wording: "Failed to locate host
    // machine." is absorbed into the "localizar" message. "Failed to establish a connection."
    // picks the "abrir" message but stays in the text, and "Error writing data" is translated in
    // place. The request line's closing period always follows the suffix.
    expectTranslations({
        {"host not found keeps the host's own quotes",
            QStringLiteral("\rUnable to complete network request to host \"srv\".\rFailed to locate host machine."
                           "\rUndefined service gds_db/tcp."),
            QStringLiteral("\rNão foi possível localizar o servidor \"\"srv\"\"") + kRede
                + QStringLiteral(".\rUndefined service gds_db/tcp.")},
        {"address with dots is cut whole",
            QStringLiteral("\rUnable to complete network request to host \"192.168.0.10\".\rFailed to establish a "
                           "connection.\rConnection refused"),
            QStringLiteral("\rNão foi possível abrir o banco de dados no servidor \"\"192.168.0.10\"\"") + kRede
                + QStringLiteral(".\rFailed to establish a connection.\rConnection refused")},
        {"domain name with dots and a port",
            QStringLiteral("\rUnable to complete network request to host \"db.example.com/3050\".\rFailed to locate "
                           "host machine."),
            QStringLiteral("\rNão foi possível localizar o servidor \"\"db.example.com/3050\"\"") + kRede
                + QStringLiteral(".")},
        {"lost connection while writing",
            QStringLiteral("\rUnable to complete network request to host \"srv\".\rError writing data to the "
                           "connection.\rsend errno = 32"),
            QStringLiteral("\rNão foi possível abrir o banco de dados no servidor \"\"srv\"\"") + kRede
                + QStringLiteral(".\rErro ao gravar ou consultar dados para a conexão.\rsend errno = 32")},
        {"no quoted host: blanks elsewhere survive",
            QStringLiteral("\rUnable to complete network request to host srv 1.\rFailed to locate host machine."),
            QStringLiteral("\rNão foi possível localizar o servidor \"\"") + kRede + QStringLiteral(" srv 1.")},
        {"unclosed quote runs to the end of its line",
            QStringLiteral("\rUnable to complete network request to host \"srv.\rFailed"),
            QStringLiteral("\rNão foi possível abrir o banco de dados no servidor \"\"srv\"") + kRede
                + QStringLiteral(".\rFailed")},
        {"rejected", QStringLiteral("\rconnection rejected by remote interface"),
            QStringLiteral("\rConexão rejeitada pela interface remota.")},
    });
}

// The constraint name is taken from its quotes and the table name from after "on table". Both are
// looked up in upper case, and names missing from the label table appear as cut. The "Problematic
// key value" line is excluded from the table name, and without the table marker the table part is
// empty.
TEST(MessageTraduz, KeyViolations)
{
    const QString violation = QStringLiteral("\rviolation of PRIMARY or UNIQUE KEY constraint ");
    expectTranslations({
        {"known table and key", violation + QStringLiteral("\"PK_PROD01\" on table \"PROD01\""),
            QStringLiteral("Já existe \"Produto\" cadastrado com esse \"Código do Produto\"!")},
        {"names not in the label table appear as cut", violation + QStringLiteral("\"PK_PROD02\" on table \"PROD02\""),
            QStringLiteral("Já existe \"PROD02\" cadastrado com esse \"PK_PROD02\"!")},
        {"labels looked up in upper case", violation + QStringLiteral("\"pk_prod01_ncm\" on table \"prod01_ncm\""),
            QStringLiteral("Já existe \"NCM\" cadastrado com esse \"Código do NCM\"!")},
        {"Firebird's problematic key line is not part of the table name",
            violation + QStringLiteral("\"PK_PROD01\" on table \"PROD01\"\rProblematic key value is (\"CODIGO\" = 1)"),
            QStringLiteral("Já existe \"Produto\" cadastrado com esse \"Código do Produto\"!")},
        {"a line before the violation does not shift the key",
            QStringLiteral("\rerror during insert") + violation + QStringLiteral("\"PK_PROD01\" on table \"PROD01\""),
            QStringLiteral("Já existe \"Produto\" cadastrado com esse \"Código do Produto\"!")},
        {"missing table marker gives an empty table", violation + QStringLiteral("\"PK_X\""),
            QStringLiteral("Já existe \"\" cadastrado com esse \"PK_X\"!")},
    });
}

// Each phrase is recognised only by its whole pattern, so a range message without "The allowed
// range is" part, or "Field" without "must have a value", passes unchanged. The floating point
// message puts the field name in double quotes, while the range and required-field messages keep
// the single quotes.
TEST(MessageTraduz, InvalidValues)
{
    expectTranslations({
        {"range", QStringLiteral("1000 is not a valid value for field 'QTDE'. The allowed range is 0 to 999"),
            QStringLiteral("\"1000\" não é válido para o campo 'QTDE'. \r\n\r\nValores  válido é de \"0\" até \"999\".")},
        {"floating point", QStringLiteral("'1,5x' is not a valid floating point value for field 'PRECO'"),
            QStringLiteral("\"1,5x\" não é um valor de número real válido para o campo \"PRECO\"")},
        {"integer", QStringLiteral("'abc' is not a valid integer value"),
            QStringLiteral("'abc' não válido como valor inteiro ")},
        {"date", QStringLiteral("'31/02/2025' is not a valid date"),
            QStringLiteral("'31/02/2025' não é uma data válida.")},
        {"required field", QStringLiteral("Field 'NOME' must have a value"),
            QStringLiteral("O campo 'NOME' deverá ser preenchido.")},
        {"out of range without the range is left alone", QStringLiteral("5 is not a valid value for field 'X'"),
            QStringLiteral("5 is not a valid value for field 'X'")},
        {"Field without must have a value is left alone", QStringLiteral("Field 'NOME' is not a valid value"),
            QStringLiteral("Field 'NOME' is not a valid value")},
    });
}

// For code -206 the column name line and the "At line, column" position are built into the
// message, followed by a contact line ending in ECF_DESENV_TELEFONE. A trailing "At trigger" line
// is cut even without an exception header. Other SQL codes such as -104 are left as they are.
TEST(MessageTraduz, SqlErrors)
{
    expectTranslations({
        {"unknown column",
            QStringLiteral("\rDynamic SQL Error\rSQL error code = -206\rColumn unknown\rNOME\rAt line 1, column 8"),
            QStringLiteral("Houve um erro(-206) em uma consulta,\ro campo \"NOME\" não foi encontrado,\rlinha 1, "
                           "coluna 8\r\n\r\nInforme equipe técnica\r\nTelefone: ")
                + ECF_DESENV_TELEFONE},
        {"trigger message without exception header",
            QStringLiteral("Estoque insuficiente\rAt trigger 'PEDI01_BI' line: 3, col: 1"),
            QStringLiteral("Estoque insuficiente")},
        {"other SQL errors pass unchanged",
            QStringLiteral("\rDynamic SQL Error\rSQL error code = -104\rToken unknown - line 1, column 5\rfrom"),
            QStringLiteral("\rDynamic SQL Error\rSQL error code = -104\rToken unknown - line 1, column 5\rfrom")},
    });
}

// Phrases are replaced where they occur, so a text holding both gets both replacements, with the
// carriage return between them kept.
TEST(MessageTraduz, WindowAndMailErrors)
{
    expectTranslations({
        {"focus", QStringLiteral("Cannot focus a disabled or invisible window"),
            QStringLiteral("Não é possível selecionar um objeto desabilitado\r\nou não visível para a janela.")},
        {"cancelled", QStringLiteral("The requested operation has been cancelled by the user"),
            QStringLiteral("A operação solicitada foi cancelada pelo usuário.")},
        {"certificate password", QStringLiteral("PFXDataToCertContextWinApi: Senha informada está errada"),
            QStringLiteral("Senha informada está errada, \r\nentre no parâmetro da loja para cadastrar a senha!")},
        {"both mail phrases",
            QStringLiteral("The requested operation has been cancelled by the user\rPFXDataToCertContextWinApi: Senha "
                           "informada está errada"),
            QStringLiteral("A operação solicitada foi cancelada pelo usuário.\rSenha informada está errada, \r\nentre no "
                           "parâmetro da loja para cadastrar a senha!")},
    });
}

// The connection and value rules return before the trigger cut runs, which is why "\rAt trigger
// 'X'" survives in their output. Unrecognised and empty texts come back unchanged.
TEST(MessageTraduz, ChainStopsAtTheFirstRuleThatRecognisesTheText)
{
    expectTranslations({
        {"connection rule wins over the trigger cut",
            QStringLiteral("\rconnection rejected by remote interface\rAt trigger 'X'"),
            QStringLiteral("\rConexão rejeitada pela interface remota.\rAt trigger 'X'")},
        {"value rule wins over the trigger cut", QStringLiteral("Field 'A' must have a value\rAt trigger 'X'"),
            QStringLiteral("O campo 'A' deverá ser preenchido.\rAt trigger 'X'")},
        {"unknown text unchanged", QStringLiteral("\rlock conflict on no wait transaction"),
            QStringLiteral("\rlock conflict on no wait transaction")},
        {"empty", QString(), QString()},
    });
}

// "Prod01" finds the Produto label despite its case, while names with no label come back exactly
// as given, case included.
TEST(TabelaChaveTraduz, UnknownNamesComeBackUnchanged)
{
    EXPECT_EQ(TabelaTraduz(QStringLiteral("Prod01")), QStringLiteral("Produto"));
    EXPECT_EQ(TabelaTraduz(QStringLiteral("clie01")), QStringLiteral("clie01"));
    EXPECT_EQ(ChaveTraduz(QStringLiteral("PK_PROD01")), QStringLiteral("Código do Produto"));
    EXPECT_EQ(ChaveTraduz(QStringLiteral("pk_clie01")), QStringLiteral("pk_clie01"));
}
