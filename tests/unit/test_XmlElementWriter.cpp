/*
 * Tests XmlElementWriter against QDomDocument's output for the same tree, which is the
 * byte-for-byte reference. pelaDom and pelaNossa both build a root C holding one element N with a
 * given text, indented by two spaces. The tests cover text escaping, every basic-plane character
 * XML allows, refusal of characters it does not, and nesting with empty elements.
 */
#include "platform/xml/XmlElementWriter.h"
#include "platform/SilentAbort.h"
#include "TestSupport.h"

#include <QDomDocument>

namespace {

// The declaration both writers put before the root.
const QByteArray kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// What the DOM writer, which wrote the files already on disk, makes of the
// same tree: the reference for byte-for-byte equality.
QByteArray pelaDom(const QString& texto)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement raiz = doc.createElement(QStringLiteral("C"));
    doc.appendChild(raiz);
    QDomElement n = doc.createElement(QStringLiteral("N"));
    // An empty text gets no text node, so the DOM writes N as a self-closing element.
    if (!texto.isEmpty())
        n.appendChild(doc.createTextNode(texto));
    raiz.appendChild(n);
    // Two spaces of indentation per level.
    return doc.toByteArray(2);
}

QByteArray pelaNossa(const QString& texto)
{
    XmlElementWriter xml;
    xml.begin(QLatin1String("C"));
    xml.element(QLatin1String("N"), texto);
    return xml.finish();
}

} // namespace

TEST(XmlElementWriter, TextsAreEscapedAsTheFilesOnDiskHaveThem)
{
    struct Caso {
        const char* nome;
        QString texto;
        QByteArray escrito; // between <N> and </N>; empty: <N/>
    };
    // Expected escapes: < and & always; > only where it would end "]]>"; quotes stay as they are;
    // a carriage return becomes &#xd;, since a reader would otherwise turn a raw one into a line
    // feed.
    const Caso casos[] = {
        {"plain", QStringLiteral("Matriz 01"), "Matriz 01"},
        {"empty", QString(), {}},
        {"markup", QStringLiteral("m<1&2>3"), "m&lt;1&amp;2>3"},
        {"quotes stay", QStringLiteral("\"x'"), "\"x'"},
        {"end of a CDATA section", QStringLiteral("a]]>b]>c"), "a]]&gt;b]>c"},
        {"carriage return", QStringLiteral("a\r\nb"), "a&#xd;\nb"},
        {"tab and blanks", QStringLiteral(" \t "), " \t "},
        {"accents and euro", QStringLiteral("João € Ação"), "Jo\xc3\xa3o \xe2\x82\xac A\xc3\xa7\xc3\xa3o"},
        {"outside the basic plane", QString::fromUcs4(U"a\U0001F600b"), "a\xf0\x9f\x98\x80" "b"},
        {"accent after markup", QStringLiteral("<é"), "&lt;\xc3\xa9"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // An empty expected text stands for the self-closing N that an empty QString produces.
        const QByteArray esperado = c.escrito.isEmpty() ? kDeclaracao + "<C>\n  <N/>\n</C>\n"
                                                        : kDeclaracao + "<C>\n  <N>" + c.escrito + "</N>\n</C>\n";
        EXPECT_EQ(pelaNossa(c.texto), esperado);
        // Each case is also compared with the DOM output, so the literal and the DOM reference
        // must agree.
        EXPECT_EQ(pelaNossa(c.texto), pelaDom(c.texto));
    }
}

TEST(XmlElementWriter, EveryCharacterComesOutAsTheDomWriterWroteIt)
{
    // Each code unit of the basic plane that XML holds, up to the surrogates,
    // in runs of 64.
    for (char16_t inicio = 1; inicio < 0xD800; inicio += 64) {
        // Below U+0020, only tab, LF and CR are kept, the control characters XML allows. The runs
        // start at 1, 65, 129 and so on.
        QString texto;
        for (char16_t c = inicio; c < inicio + 64 && c < 0xD800; ++c)
            if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
                texto += QChar(c);
        // ASSERT stops at the first run that differs and prints that run's start in hex.
        ASSERT_EQ(pelaNossa(texto), pelaDom(texto)) << "from U+" << std::hex << int(inicio);
    }
}

// A file with any of these is refused whole by every reader: the writer
// refuses the text instead, naming the element.
TEST(XmlElementWriter, CharactersXmlCannotHoldAreRefused)
{
    // An empty codigo means the text is accepted; posicao counts from 1, as in the message.
    struct Caso {
        const char* nome;
        QString texto;
        QString codigo; // empty: written
        int posicao = 0;
    };
    // A surrogate passes only as a high unit followed by a low one. A reversed pair fails at its
    // first unit, while U+10FFFF written as a proper pair is accepted.
    const Caso casos[] = {
        {"NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("U+0000"), 2},
        {"start of heading", QStringLiteral("\x01"), QStringLiteral("U+0001"), 1},
        {"escape", QStringLiteral("Loja\x1b"), QStringLiteral("U+001B"), 5},
        {"unit separator", QStringLiteral("\x1f"), QStringLiteral("U+001F"), 1},
        {"U+FFFE", QStringLiteral("x") + QChar(0xFFFE), QStringLiteral("U+FFFE"), 2},
        {"U+FFFF", QString(QChar(0xFFFF)), QStringLiteral("U+FFFF"), 1},
        {"lone high surrogate", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), QStringLiteral("U+D800"), 2},
        {"lone low surrogate", QString(QChar(0xDC00)), QStringLiteral("U+DC00"), 1},
        {"high surrogate at the end", QStringLiteral("ab") + QChar(0xDBFF), QStringLiteral("U+DBFF"), 3},
        {"pair the wrong way round", QString(QChar(0xDC00)) + QChar(0xD800), QStringLiteral("U+DC00"), 1},
        {"tab, line feed, carriage return", QStringLiteral("\t\n\r"), {}},
        {"U+FFFD and a pair", QString(QChar(0xFFFD)) + QString::fromUcs4(U"\U0010FFFF"), {}},
        {"space and delete", QStringLiteral(" \x7f"), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The function returns an index from 0, or -1 when the text is accepted; that is one less
        // than the message's position. For "a", NUL, "b" it returns 1 and the message says
        // position 2.
        EXPECT_EQ(firstCharacterXmlCannotHold(c.texto), c.codigo.isEmpty() ? -1 : c.posicao - 1);
        XmlElementWriter xml;
        xml.begin(QLatin1String("Banco"));
        if (c.codigo.isEmpty()) {
            EXPECT_NO_THROW(xml.element(QLatin1String("Nome"), c.texto));
            // For accepted texts the finished document is not checked.
            continue;
        }
        try {
            xml.element(QLatin1String("Nome"), c.texto);
            // Reached only when the refused text was written.
            ADD_FAILURE() << "written";
        } catch (const PelstromError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("O texto de \"Nome\" tem um caractere que o XML não aceita (%1, posição %2).")
                                    .arg(c.codigo)
                                    .arg(c.posicao));
        }
        // After the refusal the writer can still finish and holds no part of the element, so only
        // the empty Banco root comes out.
        EXPECT_EQ(xml.finish(), kDeclaracao + "<Banco/>\n") << "nothing of the refused element";
    }
}

TEST(XmlElementWriter, NestingIndentationAndEmptyElements)
{
    XmlElementWriter vazio;
    vazio.begin(QLatin1String("Config"));
    // A root with no children collapses to a self-closing tag.
    EXPECT_EQ(vazio.finish(), kDeclaracao + "<Config/>\n");

    XmlElementWriter xml;
    xml.begin(QLatin1String("Config"));
    xml.begin(QLatin1String("Banco"));
    // Numbers, negative ones included, are written as decimal text.
    xml.element(QLatin1String("Porta"), 3050);
    xml.element(QLatin1String("Senha"), QString());
    xml.begin(QLatin1String("ArqEnvs"));
    // An element opened and closed with nothing inside also collapses to a self-closing tag.
    xml.end();
    xml.begin(QLatin1String("Lista"));
    xml.element(QLatin1String("Mes"), -4);
    xml.end();
    xml.end();
    xml.begin(QLatin1String("Banco")); // left open: finish() closes it
    EXPECT_EQ(xml.finish(), kDeclaracao
                  + "<Config>\n"
                    "  <Banco>\n"
                    "    <Porta>3050</Porta>\n"
                    "    <Senha/>\n"
                    "    <ArqEnvs/>\n"
                    "    <Lista>\n"
                    "      <Mes>-4</Mes>\n"
                    "    </Lista>\n"
                    "  </Banco>\n"
                    "  <Banco/>\n"
                    "</Config>\n");
}
