/*
 * Tests e-mail delivery of a store's monthly XML archive: the subject and body builders, recipient
 * splitting and sender name, header encoding, and whole sends to a local SmtpTestServer over plain
 * and implicit TLS. The EnvioEMail fixture points the program settings at a temporary root, writes
 * one XML into the store's month folder and builds sending accounts through EMailEmissorConfig;
 * test certificates are made once per suite and shared. Every failure case goes through
 * XmlCompactarEEnviar under short SMTP limits and checks the result, the message prefix, that the
 * server stored nothing, and that the password is not shown.
 */
#include "LoopbackNet.h"
#include "SmtpTestServer.h"
#include "TestSupport.h"
#include "delivery/XmlEntrega.h"
#include "delivery/bibliotecaEMail.h"
#include "platform/net/SmtpClient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {
// Returns an empty array when the file cannot be opened.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT_TRUE here only returns from this helper; the calling SetUp goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Turns CRLF into LF so bodies compare the same whatever line ends the reader gives back.
QString lf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Brings SMTP time limits down for a test and puts them back.
class SmtpTimeoutsScope {
public:
    // saved_ is filled before the body runs, so the old limits are kept before the new ones take
    // effect; the destructor puts them back even when an assertion ends the test early.
    explicit SmtpTimeoutsScope(const SmtpTimeouts& timeouts) : saved_(smtpTimeouts()) { setSmtpTimeouts(timeouts); }
    ~SmtpTimeoutsScope() { setSmtpTimeouts(saved_); }

private:
    SmtpTimeouts saved_;
};

// Store name with accented capitals, a 14-digit CNPJ, an accountant name and a recipient list with
// outer spaces and "; " between addresses; the send test expects the two addresses without those
// spaces.
const XmlLojaContador kLoja {QStringLiteral("AÇÃO COMÉRCIO DE PEÇAS LTDA"), QStringLiteral("12345678000195"),
    QStringLiteral("Maria José"), QStringLiteral("  contador@escritorio.test; socio@escritorio.test ")};
}

TEST(XmlEMailTextos, SubjectAndBodyLeaveOutWhatIsNotKnown)
{
    const XmlMesLoja abril {QStringLiteral("Matriz"), 2025, 4, QStringLiteral("01")};
    // Full data gives the formatted CNPJ 12.345.678/0001-95 and a greeting; with no company name
    // the subject is only the month even though the CNPJ is known, and with no accountant name the
    // greeting is dropped; an 11-digit number is formatted as 123.456.789-01.
    const struct {
        XmlLojaContador loja;
        const char* assunto;
        const char* corpo;
    } cases[] = {
        {kLoja, "XML ref.04/2025 da empresa AÇÃO COMÉRCIO DE PEÇAS LTDA - 12.345.678/0001-95",
            "Sr(a). Maria José,\r\n\r\nSegue em anexo arquivo: Loja01.Zip"},
        {{QString(), QStringLiteral("12345678000195"), QString(), QStringLiteral("c@x.test")}, "XML ref.04/2025",
            "Segue em anexo arquivo: Loja01.Zip"},
        {{QStringLiteral("ACME"), QStringLiteral("12345678901"), QStringLiteral("Ana"), QString()},
            "XML ref.04/2025 da empresa ACME - 123.456.789-01", "Sr(a). Ana,\r\n\r\nSegue em anexo arquivo: Loja01.Zip"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlEMailAssunto(abril, c.loja), QString::fromUtf8(c.assunto));
        // Only the file name Loja01.Zip from the full path appears in the body.
        EXPECT_EQ(XmlEMailCorpo(c.loja, QStringLiteral("/r/Arquivos/Pelstrom/Matriz/2025-04/Loja01.Zip")),
            QString::fromUtf8(c.corpo));
    }
}

TEST(EMailComponente, RecipientsSplitAtSemicolonsAsGivenAndSenderNameBeforeTheAt)
{
    // The cases show a split at ';' with no trimming, an empty piece kept between ";;", the
    // trailing empty piece dropped, and an empty list giving no recipients.
    const struct {
        const char* lista;
        QStringList esperado;
    } cases[] = {
        {"a@x.test;b@x.test", {QStringLiteral("a@x.test"), QStringLiteral("b@x.test")}},
        {"a@x.test; b@x.test", {QStringLiteral("a@x.test"), QStringLiteral(" b@x.test")}},
        {"a@x.test;;b@x.test;", {QStringLiteral("a@x.test"), QString(), QStringLiteral("b@x.test")}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TEMail> email;
        // EMail_Ini fills the pointer and EMail_Fim resets it, as checked below.
        EMail_Ini(email);
        EMail_To(*email, TEmailTo::etCc, QString::fromUtf8(c.lista));
        EXPECT_EQ(email->cc, c.esperado) << c.lista;
        // etCc fills only cc and leaves to empty.
        EXPECT_TRUE(email->to.isEmpty());
        EMail_Fim(email);
        EXPECT_FALSE(email);
    }
    // The sender name is the part of the address before '@', or empty when there is no '@'.
    for (const auto& [endereco, nome] : {std::pair {"envio@loja.test", "envio"}, std::pair {"semarroba", ""}}) {
        TEMail email;
        TCadEmail conta;
        conta.Email = QString::fromUtf8(endereco);
        EMail_Config(email, conta);
        EXPECT_EQ(email.fromName, QString::fromUtf8(nome));
    }
}

TEST(SmtpHeaderText, EncodesNonAsciiInWordsThatDoNotSplitCharacters)
{
    EXPECT_EQ(smtpHeaderText(QStringLiteral("XML ref.04/2025")), QByteArray("XML ref.04/2025"));
    // Each of CR and LF becomes a space, so "a\r\nBcc" turns into "a  Bcc" and no new header line
    // can start.
    EXPECT_EQ(smtpHeaderText(QStringLiteral("a\r\nBcc: x@y")), QByteArray("a  Bcc: x@y"));
    // 40 ç (80 UTF-8 bytes), one emoji (4 bytes) and 30 ã (60 bytes) make 144 bytes; a
    // 75-character word minus the 12 characters of "=?UTF-8?B?" and "?=" leaves 60 usable base64
    // characters, 45 bytes, so at least four words are needed.
    const QString longo = QString(40, u'ç') + QStringLiteral("\U0001F600") + QString(30, u'ã');
    // Words are split at the fold and trimmed of the folding space before their limits are
    // checked.
    const QList<QByteArray> palavras = smtpHeaderText(longo).split('\n');
    QByteArray juntos;
    for (QByteArray palavra : palavras) {
        palavra = palavra.trimmed();
        EXPECT_LE(palavra.size(), 75);
        ASSERT_TRUE(palavra.startsWith("=?UTF-8?B?") && palavra.endsWith("?=")) << palavra.constData();
        // mid(10, size - 12) cuts off the 10-character prefix and the 2-character suffix, leaving
        // the base64 text.
        const QByteArray bytes = QByteArray::fromBase64(palavra.mid(10, palavra.size() - 12));
        // A round trip through QString gives back the same bytes only when the word holds whole
        // UTF-8 sequences; a cut character would be replaced.
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "a word ends inside a character";
        juntos += bytes;
    }
    // Joined in order, the decoded words give back the whole text, so nothing is lost or
    // reordered.
    EXPECT_EQ(QString::fromUtf8(juntos), longo);
}

class EnvioEMail : public ::testing::Test {
protected:
    // One set of certificates serves every test of the suite; TearDownTestSuite deletes it and
    // clears the pointer.
    static void SetUpTestSuite() { certificados = new TestCertificates; }
    static void TearDownTestSuite()
    {
        delete certificados;
        certificados = nullptr;
    }

    void SetUp() override
    {
        // The settings file in its own temporary folder sets the root to raiz, where the month
        // folder is created.
        useProgramSettings(programa.path(), "[Pastas]\nRaiz=" + raiz.path().toUtf8() + "\n");
        const QString pasta = XmlPastaNome(raiz.path(), abril);
        ASSERT_TRUE(QDir().mkpath(pasta));
        // One XML with non-ASCII text and a CRLF end, so the archive to send is never empty.
        writeFile(pasta + QStringLiteral("/3525.Xml"), QStringLiteral("<NFe>ação</NFe>\r\n").toUtf8());
    }

    // The account uses the server's port, loopback host, user and password; "S" selects TLS (see
    // the last test: Ssl and TLS both set), and in that case the test CA file is given so the
    // server certificate can be verified.
    TCadEmail conta(const SmtpTestServer& servidor, bool tls) const
    {
        TCadEmail c;
        QString mensagem;
        EXPECT_TRUE(EMailEmissorConfig(c, servidor.port(), QStringLiteral("127.0.0.1"), servidor.options().user,
            servidor.options().password, tls ? QStringLiteral("S") : QStringLiteral("N"), mensagem));
        if (tls)
            c.CaArquivo = certificados->caCert();
        return c;
    }

    static TestCertificates* certificados;
    RecordingUiScope tela;
    QTemporaryDir programa;
    QTemporaryDir raiz;
    const XmlMesLoja abril {QStringLiteral("Matriz"), 2025, 4, QStringLiteral("01")};
};
TestCertificates* EnvioEMail::certificados = nullptr;

TEST_F(EnvioEMail, TheAccountantReceivesWhatAMailReaderShowsInPlainAndImplicitTls)
{
    for (const bool tls : {false, true}) {
        SmtpTestServer::Options opcoes;
        if (tls) {
            opcoes.certFile = certificados->serverCert();
            opcoes.keyFile = certificados->serverKey();
        }
        // A new server for each pass, destroyed at the end of the pass, so each pass counts only
        // its own messages.
        SmtpTestServer servidor(opcoes);
        QString zip, mensagem;
        ASSERT_EQ(XmlCompactarEEnviar(raiz.path(), abril, conta(servidor, tls), &kLoja, zip, mensagem), XmlEnvio::Enviado)
            << mensagem.toStdString();
        EXPECT_TRUE(mensagem.isEmpty());

        const QStringList recebidas = servidor.messageFiles();
        ASSERT_EQ(recebidas.size(), 1) << "tls=" << tls;
        // The envelope lists the sender first, then each recipient of kLoja without the
        // surrounding spaces.
        EXPECT_EQ(servidor.envelope(recebidas[0]),
            (QStringList {QStringLiteral("envio@loja.test"), QStringLiteral("contador@escritorio.test"),
                QStringLiteral("socio@escritorio.test")}));
        const ReceivedMail mail = ReceivedMail::read(recebidas[0]);
        EXPECT_EQ(mail.defects, QStringList {});
        EXPECT_EQ(mail.subject,
            QStringLiteral("XML ref.04/2025 da empresa AÇÃO COMÉRCIO DE PEÇAS LTDA - 12.345.678/0001-95"));
        EXPECT_EQ(mail.fromName, QStringLiteral("envio"));
        EXPECT_EQ(mail.fromAddress, QStringLiteral("envio@loja.test"));
        EXPECT_EQ(mail.to, (QStringList {QStringLiteral("contador@escritorio.test"), QStringLiteral("socio@escritorio.test")}));
        EXPECT_EQ(mail.bodyType, QStringLiteral("text/plain"));
        EXPECT_EQ(mail.bodyCharset, QStringLiteral("utf-8"));
        EXPECT_EQ(lf(mail.body).trimmed(), QStringLiteral("Sr(a). Maria José,\n\nSegue em anexo arquivo: Loja01.Zip"));
        ASSERT_EQ(mail.attachments.size(), 1);
        EXPECT_EQ(mail.attachments[0].name, QStringLiteral("Loja01.Zip"));
        EXPECT_EQ(mail.attachments[0].disposition, QStringLiteral("attachment"));
        // The attachment must equal the archive at the path returned through zip, and must not be
        // empty.
        EXPECT_EQ(mail.attachments[0].bytes, readFile(zip));
        EXPECT_FALSE(mail.attachments[0].bytes.isEmpty());
    }
}

// A login with non-ASCII letters and a sender name with accents and double quotes must reach the
// reader unchanged.
TEST_F(EnvioEMail, NonAsciiSenderNameIsEncodedForTheReader)
{
    SmtpTestServer::Options opcoes;
    opcoes.user = QStringLiteral("joão.ção@loja.test");
    SmtpTestServer servidor(opcoes);
    TEMail email;
    email.host = QStringLiteral("127.0.0.1");
    email.port = servidor.port();
    email.user = opcoes.user;
    email.password = opcoes.password;
    email.from = QStringLiteral("envio@loja.test");
    email.fromName = QStringLiteral("Loja São João \"Centro\"");
    email.to = {QStringLiteral("c@x.test")};
    email.subject = QStringLiteral("Olá");
    email.body = QStringLiteral("Até logo");
    // smtpSend is called directly, with no archive, so only the header and body encoding is
    // tested.
    const SmtpResult resultado = smtpSend(email);
    ASSERT_TRUE(resultado.ok) << resultado.error.toStdString();
    const ReceivedMail mail = ReceivedMail::read(servidor.messageFiles().value(0));
    EXPECT_EQ(mail.fromName, email.fromName);
    EXPECT_EQ(mail.subject, QStringLiteral("Olá"));
    EXPECT_EQ(lf(mail.body).trimmed(), QStringLiteral("Até logo"));
}

// Every failure: false, a Portuguese message, nothing delivered.
TEST_F(EnvioEMail, FailuresAnswerFalseWithAMessageAndDeliverNothing)
{
    // Short limits so the case of a server that never answers ends quickly; the old limits return
    // when the test ends.
    SmtpTimeoutsScope rapido({2, 3});
    // servidor changes the server options, ajuste changes the account after it is built, loja is
    // null for a store not listed, inicio is the expected message prefix, and esperado defaults to
    // Compactado because the archive is built before any send fails.
    struct Caso {
        const char* nome;
        std::function<void(SmtpTestServer::Options&)> servidor;
        std::function<void(TCadEmail&)> ajuste;
        bool tls;
        const XmlLojaContador* loja;
        const char* inicio;
        XmlEnvio esperado = XmlEnvio::Compactado;
    };
    // No accountant name and an e-mail of only spaces, which the code treats as no accountant.
    const XmlLojaContador semContador {kLoja.razaoSocial, kLoja.cnpj, QString(), QStringLiteral("  ")};
    const auto semAjuste = [](TCadEmail&) {};
    const auto semOpcao = [](SmtpTestServer::Options&) {};
    // Returns a server option setter that keeps its own copies of the certificate and key paths.
    const auto certificado = [](const QString& cert, const QString& key) {
        return [cert, key](SmtpTestServer::Options& o) {
            o.certFile = cert;
            o.keyFile = key;
        };
    };
    // The untrusted-authority case serves the good certificate but clears the CA file from the
    // account; the sender and server cases carry a line break or a path that must be refused
    // before anything is sent.
    const Caso casos[] = {
        {"servidor inalcançável", semOpcao, [](TCadEmail& c) { c.Porta = unusedLoopbackPort(); }, false, &kLoja,
            "Não foi possível conectar ao servidor de e-mail 127.0.0.1:"},
        {"senha errada", semOpcao, [](TCadEmail& c) { c.Senha = QStringLiteral("errada"); }, false, &kLoja,
            "O servidor de e-mail recusou o usuário ou a senha da conta envio@loja.test."},
        {"destinatário recusado", [](SmtpTestServer::Options& o) { o.rejectedRecipients = {QStringLiteral("socio@escritorio.test")}; },
            semAjuste, false, &kLoja, "O servidor de e-mail recusou o destinatário"},
        {"certificado autoassinado", certificado(certificados->selfSignedCert(), certificados->selfSignedKey()), semAjuste,
            true, &kLoja, "O certificado do servidor de e-mail 127.0.0.1:"},
        {"certificado de outro nome", certificado(certificados->otherNameCert(), certificados->otherNameKey()), semAjuste,
            true, &kLoja, "O certificado do servidor de e-mail 127.0.0.1:"},
        {"autoridade não confiável", certificado(certificados->serverCert(), certificados->serverKey()),
            [](TCadEmail& c) { c.CaArquivo.clear(); }, true, &kLoja, "O certificado do servidor de e-mail 127.0.0.1:"},
        {"servidor que não responde", [](SmtpTestServer::Options& o) { o.stall = true; }, semAjuste, false, &kLoja,
            "O servidor de e-mail 127.0.0.1:"},
        {"loja sem contador", semOpcao, semAjuste, false, &semContador,
            "A loja 01 não tem contador com e-mail cadastrado; o XML não foi enviado."},
        {"loja fora da lista", semOpcao, semAjuste, false, nullptr,
            "A loja 01 não está entre as lojas ativas; o XML não foi enviado."},
        {"remetente com quebra de linha", semOpcao,
            [](TCadEmail& c) { c.Email = QStringLiteral("envio@loja.test>\r\nRCPT TO:<x@y.test"); }, false, &kLoja,
            "O endereço de e-mail do remetente"},
        {"servidor com caminho", semOpcao, [](TCadEmail& c) { c.Smtp = QStringLiteral("127.0.0.1/x@y"); }, false,
            &kLoja, "O servidor de e-mail \"127.0.0.1/x@y\" não é um nome válido."},
    };
    for (const Caso& caso : casos) {
        SmtpTestServer::Options opcoes;
        caso.servidor(opcoes);
        SmtpTestServer servidor(opcoes);
        // ajuste runs after conta, so it overrides what EMailEmissorConfig set.
        TCadEmail c = conta(servidor, caso.tls);
        caso.ajuste(c);
        QString zip, mensagem;
        EXPECT_EQ(XmlCompactarEEnviar(raiz.path(), abril, c, caso.loja, zip, mensagem), caso.esperado) << caso.nome;
        EXPECT_TRUE(mensagem.startsWith(QString::fromUtf8(caso.inicio))) << caso.nome << ": " << mensagem.toStdString();
        EXPECT_TRUE(servidor.messageFiles().isEmpty()) << caso.nome;
        // Only a non-empty password is checked, since an empty one is contained in any message.
        EXPECT_FALSE(mensagem.contains(c.Senha) && !c.Senha.isEmpty()) << caso.nome << ": the password shows";
    }
}

TEST_F(EnvioEMail, AFailedCompressionSendsNothingAndAnswersItsMessage)
{
    SmtpTestServer servidor({});
    // A listed file that cannot be read: a link to nowhere.
    ASSERT_TRUE(QFile::link(raiz.filePath(QStringLiteral("sumiu")),
        XmlPastaNome(raiz.path(), abril) + QStringLiteral("/quebrado.Xml")));
    QString zip, mensagem;
    // NaoCompactado: the archive was not built, so no send is tried.
    EXPECT_EQ(XmlCompactarEEnviar(raiz.path(), abril, conta(servidor, false), &kLoja, zip, mensagem),
        XmlEnvio::NaoCompactado);
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Não foi possível gerar o arquivo compactado")))
        << mensagem.toStdString();
    EXPECT_TRUE(servidor.messageFiles().isEmpty());
}

TEST(EMailEmissor, AnAccountWithoutAddressIsNoAccount)
{
    TCadEmail conta;
    QString mensagem;
    // An address of a single space counts as no account and gives the message checked below.
    EXPECT_FALSE(EMailEmissorConfig(conta, 587, QStringLiteral("smtp.x.test"), QStringLiteral(" "), QStringLiteral("s"),
        QStringLiteral("S"), mensagem));
    EXPECT_EQ(mensagem, QStringLiteral("A conta de e-mail de envio não está configurada no banco da loja."));
    ASSERT_TRUE(EMailEmissorConfig(conta, 465, QStringLiteral("smtp.x.test"), QStringLiteral("a@x.test"),
        QStringLiteral("s"), QStringLiteral("S"), mensagem));
    // Port 465 with "S" sets both Ssl and TLS and keeps the port as given.
    EXPECT_TRUE(conta.Ssl && conta.TLS);
    EXPECT_EQ(conta.Porta, 465);
}
