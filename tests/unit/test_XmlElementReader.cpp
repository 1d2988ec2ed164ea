/*
 * Tests XmlElementReader on documents held in memory. Leitura holds the bytes and a read-only
 * buffer over them for the reader. filhosDaRaiz walks the root's children, reads the text of each
 * or skips the named ones, then calls finish to learn whether the document had a fault. The cases
 * cover which nodes count as text, nested walking, encoding detection, and where faults are
 * reported.
 */
#include "platform/xml/XmlElementReader.h"
#include "TestSupport.h"

#include <QBuffer>

namespace {

// Reads a document held in memory.
class Leitura {
public:
    // m_buffer reads m_conteudo in place; m_conteudo is declared first, so it is built before the
    // buffer that points at it.
    explicit Leitura(const QByteArray& conteudo) : m_conteudo(conteudo), m_buffer(&m_conteudo)
    {
        m_buffer.open(QIODevice::ReadOnly);
    }
    XmlElementReader xml{&m_buffer};

private:
    QByteArray m_conteudo;
    QBuffer m_buffer;
};

// "name=text" of each child of the root, or "name:" when passed over.
QStringList filhosDaRaiz(const QByteArray& conteudo, const QStringList& passarPor = {})
{
    Leitura l(conteudo);
    QStringList filhos;
    // A document without a readable root gives the single entry "no root", with no fault text.
    if (!l.xml.enterRoot())
        return {QStringLiteral("no root")};
    while (l.xml.nextChild()) {
        const QString nome = l.xml.name().toString();
        // Skipping a child and reading its text both consume it, so nextChild goes on with the
        // next sibling.
        if (passarPor.contains(nome)) {
            l.xml.skip();
            filhos << nome + QLatin1Char(':');
        } else {
            filhos << nome + QLatin1Char('=') + l.xml.text();
        }
    }
    // finish is checked after the walk, so a fault found anywhere appears as the last entry.
    if (!l.xml.finish())
        filhos << QStringLiteral("fault: ") + l.xml.errorString();
    return filhos;
}

} // namespace

TEST(XmlElementReader, ChildrenByPositionAndTheWholeTextOfEach)
{
    // The comments and processing instructions before and between children must not be listed.
    const QByteArray doc = "<?xml version=\"1.0\"?>\n<!-- before -->\n<Raiz>\n"
                           "  <A>um</A><!-- between --><?pi x?>\n"
                           "  <B>a<i>b</i>c<!-- no text -->d</B>\n"
                           "  <C><![CDATA[<x> & y]]></C>\n"
                           "  <D>&lt;&amp;&#233;&#x20AC;</D>\n"
                           "  <E>   </E>\n"
                           "  <F/>\n"
                           "  <G>\n    <H>1</H>\n  </G>\n"
                           "  <p:Q xmlns:p=\"urn:x\">q</p:Q>\n"
                           "  <A>dois</A>\n"
                           "</Raiz>\n";
    // Expected: B's text joins the text of nested elements and drops the comment; CDATA comes out
    // as written; entities and character references are decoded; whitespace and nested text keep
    // their blanks; an empty element gives empty text; a prefixed name keeps its prefix; a
    // repeated name appears at each of its positions.
    EXPECT_EQ(filhosDaRaiz(doc), (QStringList{QStringLiteral("A=um"), QStringLiteral("B=abcd"),
                                     QStringLiteral("C=<x> & y"), QStringLiteral("D=<&é€"),
                                     QStringLiteral("E=   "), QStringLiteral("F="),
                                     QStringLiteral("G=\n    1\n  "), QStringLiteral("p:Q=q"),
                                     QStringLiteral("A=dois")}));
    // An element passed over takes its children with it.
    EXPECT_EQ(filhosDaRaiz(doc, {QStringLiteral("B"), QStringLiteral("G")}),
              (QStringList{QStringLiteral("A=um"), QStringLiteral("B:"), QStringLiteral("C=<x> & y"),
                  QStringLiteral("D=<&é€"), QStringLiteral("E=   "), QStringLiteral("F="), QStringLiteral("G:"),
                  QStringLiteral("p:Q=q"), QStringLiteral("A=dois")}));
}

TEST(XmlElementReader, NestedWalkAndRepeatedShortTexts)
{
    Leitura l("<R><L><S>N</S><S>N</S></L><L><S>S</S><S>N</S></L></R>");
    ASSERT_TRUE(l.xml.enterRoot());
    QStringList textos;
    QList<const QChar*> buffers;
    // The outer loop visits each L. The inner loop reads that L's S children and returns false at
    // the end of the L, so the outer loop can go on.
    while (l.xml.nextChild()) {
        while (l.xml.nextChild()) {
            const QString texto = l.xml.text();
            textos << texto;
            buffers << texto.constData();
        }
    }
    EXPECT_TRUE(l.xml.finish());
    EXPECT_EQ(textos, (QStringList{QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("S"),
                          QStringLiteral("N")}));
    // Compares data pointers: the "N" texts from both L elements must use the same storage.
    EXPECT_EQ(buffers[0], buffers[1]) << "a short text read again shares its buffer";
    EXPECT_EQ(buffers[0], buffers[3]);
}

TEST(XmlElementReader, TheDeclaredEncodingIsDecoded)
{
    struct Caso {
        const char* nome;
        QByteArray conteudo;
        QString texto;
    };
    const QString acentos = QStringLiteral("João € Ação");
    const QByteArray utf16 = [&] {
        QByteArray b("\xff\xfe", 2);
        const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><R><N>") + acentos
            + QStringLiteral("</N></R>");
        // The document's UTF-16 code units are appended as raw bytes after the byte order mark.
        b.append(reinterpret_cast<const char*>(doc.utf16()), doc.size() * 2);
        return b;
    }();
    const Caso casos[] = {
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><R><N>Jo\xe3o \x80 A\xe7\xe3o</N></R>",
         acentos},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><N>Jo\xe3o</N></R>", QStringLiteral("João")},
        {"UTF-8 without declaration", "<R><N>" + acentos.toUtf8() + "</N></R>", acentos},
        {"UTF-8 with a byte order mark", "\xef\xbb\xbf<R><N>" + acentos.toUtf8() + "</N></R>", acentos},
        {"UTF-16", utf16, acentos},
    };
    // Every case must yield the single child N with the same text, however its bytes are encoded.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(filhosDaRaiz(c.conteudo), QStringList{QStringLiteral("N=") + c.texto});
    }
}

TEST(XmlElementReader, FaultsAnywhereAreFoundWithTheirPlace)
{
    struct Caso {
        const char* nome;
        QByteArray conteudo;
        qint64 linha;
        qint64 coluna;
        QString erro;
    };
    // Each case gives the line and column where the fault is reported. In "<R></R>junk" the fault
    // is at column 8, the first character after the seven-character root. In the truncated
    // "<R><A>x</A>" it is at column 11, the document's length.
    const Caso casos[] = {
        {"tags that do not match", "<R>\n<A>x</B>\n</R>", 2, 8, QStringLiteral("Opening and ending tag mismatch.")},
        {"inside an element passed over", "<R><A><b></A></R>", 1, 13,
         QStringLiteral("Opening and ending tag mismatch.")},
        {"truncated", "<R><A>x</A>", 1, 11, QStringLiteral("Premature end of document.")},
        {"after the root", "<R></R>junk", 1, 8, QStringLiteral("Extra content at end of document.")},
        {"empty", "", 1, 0, QStringLiteral("Premature end of document.")},
        {"text only", "PelstromCfg", 1, 1, QStringLiteral("Start tag expected.")},
        {"undeclared entity", "<R>&x;</R>", 1, 6, QStringLiteral("Entity 'x' not declared.")},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"bogus\"?><R/>", 1, 38,
         QStringLiteral("Encoding bogus is unsupported")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Leitura l(c.conteudo);
        // When enterRoot fails, the walk is left out, and finish must still report the fault.
        if (l.xml.enterRoot()) {
            // Every child is skipped, so a fault inside a skipped element must still be found.
            while (l.xml.nextChild())
                l.xml.skip();
        }
        EXPECT_FALSE(l.xml.finish());
        EXPECT_EQ(l.xml.errorString(), c.erro);
        EXPECT_EQ(l.xml.lineNumber(), c.linha);
        EXPECT_EQ(l.xml.columnNumber(), c.coluna);
    }
}
