/*
 * Parses a filter text against one MemTable into a tree of and, or, not, comparisons and in-lists,
 * then evaluates that tree for one slot at a time. The Parser constructor tokenizes the text once.
 * Recursive descent then goes from or down to operands, and each comparison is bound to a number,
 * text or date mode, with its literals converted at that point. As a result, unknown fields and
 * bad literals fail at parse time with a position. parse() also keeps the top-level equality and
 * in terms on indexable fields as key lists in m_terms.
 */
#include "platform/memtable/FilterExpression.h"

#include "platform/SilentAbort.h"
#include "platform/memtable/FieldIndex.h"
#include "platform/memtable/MemTable.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };
enum class Mode { Number, Text, Date };

struct Token {
    enum Kind { End, Name, Number, Text, LParen, RParen, Comma, Compare } kind = End;
    QString text;
    int pos = 0; // 1-based
};

// Either a field reference (field >= 0) or a literal. A literal keeps its text in source and,
// after bind, its value in number or msecs according to the node's mode.
struct Operand {
    int field = -1;
    bool isNumber = false;
    QString source; // the literal as written (text without its quotes)
    double number = 0;
    qint64 msecs = 0;
};

// These tokens can end an operand, so a '-' right after one of them is not read as the sign of a
// number.
bool isOperandEnd(Token::Kind kind)
{
    return kind == Token::Name || kind == Token::Number || kind == Token::Text || kind == Token::RParen;
}

} // namespace

// Kind decides which members count. And and Or use children, and Not uses exactly one child.
// Compare uses left, op and one right operand, while In uses left and every right operand; bind
// sets mode for these last two.
struct FilterExpression::Node {
    enum class Kind { And, Or, Not, Compare, In } kind;
    std::vector<std::unique_ptr<Node>> children;
    Op op = Op::Eq;
    Mode mode = Mode::Number;
    Operand left;
    std::vector<Operand> right;
};

namespace {

using Node = FilterExpression::Node;

class Parser {
public:
    Parser(const QString& text, const MemTable& table)
        : m_text(text)
        , m_table(table)
    {
        tokenize();
    }

    std::unique_ptr<Node> parseAll()
    {
        // Or binds loosest, then and, then not, then comparisons.
        auto root = parseOr();
        // Leftover tokens fail: for "a = 1 )" the message quotes the text from the stray
        // parenthesis onward.
        if (peek().kind != Token::End)
            fail(QStringLiteral("sobra \"%1\" na posição %2").arg(m_text.mid(peek().pos - 1)).arg(peek().pos));
        return root;
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        throw PelstromError(QStringLiteral("Filtro inválido \"%1\": %2.").arg(m_text, why));
    }

    void tokenize()
    {
        int i = 0;
        const int n = int(m_text.size());
        while (i < n) {
            const QChar c = m_text[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i + 1;
            // In "x = -5" the '-' starts a number. In "x -5" it follows a name, so it is read as
            // an unexpected character.
            const bool signedNumber = c == QLatin1Char('-') && i + 1 < n && m_text[i + 1].isDigit()
                && (m_tokens.empty() || !isOperandEnd(m_tokens.back().kind));
            if (c.isLetter() || c == QLatin1Char('_')) {
                int j = i;
                while (j < n && (m_text[j].isLetterOrNumber() || m_text[j] == QLatin1Char('_')))
                    ++j;
                t.kind = Token::Name;
                t.text = m_text.mid(i, j - i);
                i = j;
            } else if (c.isDigit() || signedNumber) {
                int j = i + 1;
                while (j < n && (m_text[j].isDigit() || m_text[j] == QLatin1Char('.')))
                    ++j;
                t.kind = Token::Number;
                t.text = m_text.mid(i, j - i);
                i = j;
            } else if (c == QLatin1Char('\'')) {
                i = readText(i, t);
            } else if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',')) {
                t.kind = c == QLatin1Char('(') ? Token::LParen : (c == QLatin1Char(')') ? Token::RParen : Token::Comma);
                t.text = c;
                ++i;
            } else if (QStringLiteral("=<>!").contains(c)) {
                i = readComparison(i, t);
            } else {
                fail(QStringLiteral("caractere \"%1\" inesperado na posição %2").arg(c).arg(i + 1));
            }
            m_tokens.push_back(t);
        }
        // A final End token one past the text means peek() always has a token and end-of-text
        // errors have a position.
        Token end;
        end.pos = n + 1;
        m_tokens.push_back(end);
    }

    int readText(int i, Token& t)
    {
        const int n = int(m_text.size());
        int j = i + 1;
        QString value;
        for (;;) {
            if (j >= n)
                fail(QStringLiteral("texto aberto na posição %1 sem o apóstrofo de fechamento").arg(i + 1));
            if (m_text[j] == QLatin1Char('\'')) {
                // Two apostrophes inside a text stand for one, so 'it''s' reads as it's.
                if (j + 1 < n && m_text[j + 1] == QLatin1Char('\'')) {
                    value += QLatin1Char('\'');
                    j += 2;
                    continue;
                }
                break;
            }
            value += m_text[j++];
        }
        t.kind = Token::Text;
        t.text = value;
        // Returns the index just past the closing apostrophe.
        return j + 1;
    }

    int readComparison(int i, Token& t)
    {
        static const QStringList two = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
            QStringLiteral("!=")};
        t.kind = Token::Compare;
        const QString pair = m_text.mid(i, 2);
        // Two-character operators are tried first, so "<=" is not split into '<' and '='.
        if (two.contains(pair)) {
            t.text = pair;
            return i + 2;
        }
        // A lone '!' is not an operator; only "!=" is.
        if (m_text[i] == QLatin1Char('!'))
            fail(QStringLiteral("caractere \"!\" inesperado na posição %1").arg(i + 1));
        t.text = m_text[i];
        return i + 1;
    }

    const Token& peek() const { return m_tokens[m_next]; }
    Token take() { return m_tokens[m_next++]; }

    bool takeKeyword(const char* word)
    {
        // Keywords match in any case, so AND, And and and are all accepted.
        if (peek().kind == Token::Name && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            ++m_next;
            return true;
        }
        return false;
    }

    static bool isKeyword(const QString& name)
    {
        static const QStringList words = {QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"),
            QStringLiteral("in")};
        // parseOperand uses this so that a keyword is never taken as a field name.
        return words.contains(name, Qt::CaseInsensitive);
    }

    // A chain "a and b and c" is one node with all its terms, so that a long
    // chain does not make a deep tree for evaluation and destruction.
    template <class ParseTerm>
    std::unique_ptr<Node> chain(Node::Kind kind, const char* keyword, ParseTerm parseTerm)
    {
        // Example: "a=1 or b=2 or c=3" gives one Or node with three children; a single term is
        // returned without a wrapper node.
        auto first = parseTerm();
        if (!takeKeyword(keyword))
            return first;
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->children.push_back(std::move(first));
        do
            node->children.push_back(parseTerm());
        while (takeKeyword(keyword));
        return node;
    }

    std::unique_ptr<Node> parseOr()
    {
        return chain(Node::Kind::Or, "or", [this] { return parseAnd(); });
    }

    std::unique_ptr<Node> parseAnd()
    {
        return chain(Node::Kind::And, "and", [this] { return parseNot(); });
    }

    // Parentheses and "not" nest by recursion; the program's filters use two
    // levels, a bound keeps a hostile text from exhausting the stack.
    static constexpr int maxNesting = 64;

    struct Nesting {
        Parser& parser;
        explicit Nesting(Parser& p, int pos) : parser(p)
        {
            // Each not or '(' counts one level while it is parsed, and the 65th level fails with
            // its position.
            if (++parser.m_depth > maxNesting)
                parser.fail(QStringLiteral("mais de %1 níveis de parênteses ou \"not\" na posição %2")
                                .arg(QString::number(maxNesting), QString::number(pos)));
        }
        ~Nesting() { --parser.m_depth; }
    };

    std::unique_ptr<Node> parseNot()
    {
        const int pos = peek().pos;
        if (takeKeyword("not")) {
            const Nesting nesting(*this, pos);
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Not;
            node->children.push_back(parseNot());
            return node;
        }
        return parseFactor();
    }

    std::unique_ptr<Node> parseFactor()
    {
        if (peek().kind == Token::LParen) {
            const Token open = take();
            const Nesting nesting(*this, open.pos);
            auto inner = parseOr();
            if (peek().kind != Token::RParen)
                fail(QStringLiteral("falta fechar o parêntese aberto na posição %1").arg(open.pos));
            take();
            // Parentheses add no node of their own; the inner tree is returned as it is.
            return inner;
        }
        auto node = std::make_unique<Node>();
        // A field may stand on either side, so "5 < qty" is valid.
        node->left = parseOperand();
        if (takeKeyword("in")) {
            node->kind = Node::Kind::In;
            parseList(*node);
        } else if (peek().kind == Token::Compare) {
            node->kind = Node::Kind::Compare;
            node->op = opOf(take().text);
            node->right.push_back(parseOperand());
        } else {
            fail(QStringLiteral("esperado um operador de comparação na posição %1").arg(peek().pos));
        }
        bind(*node);
        return node;
    }

    void parseList(Node& node)
    {
        if (peek().kind != Token::LParen)
            fail(QStringLiteral("esperado \"(\" depois de \"in\" na posição %1").arg(peek().pos));
        const Token open = take();
        do
            node.right.push_back(parseOperand());
        while (peek().kind == Token::Comma && (take(), true));
        if (peek().kind != Token::RParen)
            fail(QStringLiteral("falta fechar o parêntese aberto na posição %1").arg(open.pos));
        take();
    }

    Operand parseOperand()
    {
        const Token t = peek();
        Operand o;
        if (t.kind == Token::Name && !isKeyword(t.text)) {
            const MemField* field = m_table.findField(t.text);
            if (!field)
                fail(QStringLiteral("o campo \"%1\" não existe na tabela %2").arg(t.text, m_table.name()));
            o.field = field->index();
        } else if (t.kind == Token::Number) {
            o.isNumber = true;
            o.source = t.text;
            bool ok = false;
            // The C locale always reads '.' as the decimal separator, whatever the system locale.
            o.number = QLocale::c().toDouble(t.text, &ok);
            if (!ok)
                fail(QStringLiteral("número \"%1\" inválido na posição %2").arg(t.text).arg(t.pos));
        } else if (t.kind == Token::Text) {
            o.source = t.text;
        } else {
            fail(QStringLiteral("esperado um campo ou valor na posição %1").arg(t.pos));
        }
        // The token is consumed only after it proved valid, since fail throws first.
        take();
        return o;
    }

    static Op opOf(const QString& text)
    {
        if (text == QLatin1String("<>") || text == QLatin1String("!="))
            return Op::Ne;
        if (text == QLatin1String("<"))
            return Op::Lt;
        if (text == QLatin1String(">"))
            return Op::Gt;
        if (text == QLatin1String("<="))
            return Op::Le;
        if (text == QLatin1String(">="))
            return Op::Ge;
        // "=" lands here; tokenize yields no other text that is not matched above.
        return Op::Eq;
    }

    Mode fieldMode(int field) const
    {
        // Memo compares as text and DateTime as a date; every other type, Boolean included,
        // compares as a number.
        switch (m_table.field(field).type()) {
        case FieldType::String:
        case FieldType::Memo:
            return Mode::Text;
        case FieldType::DateTime:
            return Mode::Date;
        default:
            return Mode::Number;
        }
    }

    // Numbers compare as numbers, texts as texts; a literal takes the kind of
    // the field it is compared with.
    void bind(Node& node)
    {
        // Examples: name = 5 with a String field gives Text mode and compares with the text "5".
        // qty = '7' with an Integer field gives Number mode and converts '7'. 1 = 1 gives Number
        // mode, while 'a' = 1 gives Text mode.
        std::vector<Operand*> operands{&node.left};
        for (Operand& o : node.right)
            operands.push_back(&o);
        const Operand* field = nullptr;
        bool allNumbers = true;
        bool mixedFields = false;
        for (const Operand* o : operands) {
            if (o->field >= 0) {
                // Fields of different modes in one node force Text mode, so every side is compared
                // by its text.
                mixedFields = mixedFields || (field && fieldMode(field->field) != fieldMode(o->field));
                field = field ? field : o;
            }
            allNumbers = allNumbers && (o->field >= 0 ? fieldMode(o->field) == Mode::Number : o->isNumber);
        }
        if (!field)
            node.mode = allNumbers ? Mode::Number : Mode::Text;
        else
            node.mode = mixedFields ? Mode::Text : fieldMode(field->field);
        for (Operand* o : operands) {
            if (o->field < 0)
                convertLiteral(*o, node.mode, field);
        }
    }

    void convertLiteral(Operand& o, Mode mode, const Operand* field)
    {
        const QString fieldName = field ? m_table.field(field->field).name() : QString();
        if (mode == Mode::Number && !o.isNumber) {
            bool ok = false;
            o.number = QLocale::c().toDouble(o.source.trimmed(), &ok);
            // For a Boolean field, "true" and "false" are accepted in any case and trimmed, as 1
            // and 0.
            if (!ok && field && m_table.field(field->field).type() == FieldType::Boolean)
                ok = booleanLiteral(o);
            if (!ok)
                fail(QStringLiteral("\"%1\" não é um número válido para o campo \"%2\"").arg(o.source, fieldName));
        } else if (mode == Mode::Date) {
            // A literal that no format accepts fails here instead of at every row.
            const QDateTime dt = parseDate(o.source);
            if (!dt.isValid())
                fail(QStringLiteral("\"%1\" não é uma data válida para o campo \"%2\"").arg(o.source, fieldName));
            o.msecs = dt.toMSecsSinceEpoch();
        }
    }

    static bool booleanLiteral(Operand& o)
    {
        const QString text = o.source.trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("false")) {
            o.number = text == QLatin1String("true") ? 1 : 0;
            return true;
        }
        return false;
    }

    static QDateTime parseDate(const QString& text)
    {
        // The formats are tried in order and the first valid one wins; a time part must include
        // seconds.
        static const QStringList formats = {QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("dd/MM/yyyy"),
            QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd")};
        for (const QString& format : formats) {
            const QDateTime dt = QDateTime::fromString(text.trimmed(), format);
            if (dt.isValid())
                return dt;
        }
        return {};
    }

    QString m_text;
    const MemTable& m_table;
    std::vector<Token> m_tokens;
    size_t m_next = 0;
    int m_depth = 0;
};

// Only == and < are needed from T, and the other four operators are derived from them. Texts
// compare by code unit, so 'B' < 'a'.
template <typename T>
bool compared(Op op, const T& a, const T& b)
{
    switch (op) {
    case Op::Eq:
        return a == b;
    case Op::Ne:
        return !(a == b);
    case Op::Lt:
        return a < b;
    case Op::Gt:
        return b < a;
    case Op::Le:
        return !(b < a);
    case Op::Ge:
        return !(a < b);
    }
    return false;
}

// The stored value of a key literal for an indexed field; none when no
// stored value can equal it (3.5 for an integer field).
std::optional<QVariant> keyFor(FieldType type, const Operand& literal)
{
    // A text key is the literal as written, without trimming.
    if (type == FieldType::String)
        return QVariant(literal.source);
    const double d = literal.number;
    if (std::trunc(d) != d)
        return std::nullopt;
    if (type == FieldType::Boolean) {
        if (d != 0 && d != 1)
            return std::nullopt;
        return QVariant(d == 1);
    }
    // Values outside the qint32 range cannot be stored in these fields, so they give no key.
    if (d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max())
        return std::nullopt;
    // FieldIndex keys numbers by toLongLong, so int and bool keys both reach the integer map.
    return QVariant(int(d));
}

// Only And nodes are opened. An Or or Not node is pushed whole, and parse then skips it, so only
// terms that every match must satisfy are collected.
void collectConjuncts(const Node& node, std::vector<const Node*>& out)
{
    if (node.kind == Node::Kind::And) {
        for (const auto& child : node.children)
            collectConjuncts(*child, out);
    } else {
        out.push_back(&node);
    }
}

} // namespace

FilterExpression::~FilterExpression() = default;

std::unique_ptr<FilterExpression> FilterExpression::parse(const QString& text, const MemTable& table)
{
    std::unique_ptr<FilterExpression> expression(new FilterExpression());
    expression->m_text = text;
    expression->m_root = Parser(text, table).parseAll();

    std::vector<const Node*> conjuncts;
    collectConjuncts(*expression->m_root, conjuncts);
    for (const Node* node : conjuncts) {
        if (node->kind != Node::Kind::Compare && node->kind != Node::Kind::In)
            continue;
        // Only equality and in-lists can be looked up by key; <> and range comparisons are
        // skipped.
        if (node->kind == Node::Kind::Compare && node->op != Op::Eq)
            continue;
        const Operand* field = &node->left;
        std::vector<const Operand*> literals;
        for (const Operand& o : node->right)
            literals.push_back(&o);
        // For "5 = qty" the field is swapped to the left. If both sides are literals, the check
        // below skips the term.
        if (node->kind == Node::Kind::Compare && field->field < 0)
            std::swap(field, literals.front());
        if (field->field < 0)
            continue;
        const MemField& f = table.field(field->field);
        const bool allLiterals = std::all_of(literals.begin(), literals.end(), [](const Operand* o) { return o->field < 0; });
        // A comparison between two fields, or a type without index support, gives no term.
        if (!allLiterals || !FieldIndex::supports(f.type(), f.isCalculated()))
            continue;
        EqualityTerm term{field->field, {}};
        for (const Operand* literal : literals) {
            // Keys that no stored value can equal are dropped, so qty = 3.5 on an integer field
            // leaves a term with an empty key list.
            if (const auto key = keyFor(f.type(), *literal))
                term.keys.push_back(*key);
        }
        expression->m_terms.push_back(std::move(term));
    }
    return expression;
}

// A null stored value makes its comparison false, so both x = 1 and x <> 1 fail for a null x,
// while not (x = 1) is true.
bool FilterExpression::matches(const MemTable& table, int slot) const
{
    struct Evaluator {
        const MemTable& table;
        int slot;

        bool number(const Operand& o, double& out) const
        {
            if (o.field < 0) {
                out = o.number;
                return true;
            }
            const QVariant v = table.storedValue(slot, o.field);
            out = v.toDouble();
            // The validity is returned so that a null is not mistaken for 0.
            return v.isValid();
        }

        bool text(const Operand& o, QString& out) const
        {
            if (o.field < 0) {
                out = o.source;
                return true;
            }
            const QVariant v = table.storedValue(slot, o.field);
            out = v.toString();
            return v.isValid();
        }

        bool date(const Operand& o, qint64& out) const
        {
            if (o.field < 0) {
                out = o.msecs;
                return true;
            }
            const QVariant v = table.storedValue(slot, o.field);
            // Dates compare as milliseconds since the epoch, the same unit that convertLiteral
            // gave the literal.
            out = v.toDateTime().toMSecsSinceEpoch();
            return v.isValid();
        }

        bool compare(Op op, Mode mode, const Operand& a, const Operand& b) const
        {
            switch (mode) {
            case Mode::Number: {
                double x = 0, y = 0;
                return number(a, x) && number(b, y) && compared(op, x, y);
            }
            case Mode::Text: {
                QString x, y;
                return text(a, x) && text(b, y) && compared(op, x, y);
            }
            case Mode::Date: {
                qint64 x = 0, y = 0;
                return date(a, x) && date(b, y) && compared(op, x, y);
            }
            }
            return false;
        }

        bool eval(const Node& node) const
        {
            switch (node.kind) {
            case Node::Kind::And:
                // all_of and any_of stop at the first child that decides the result.
                return std::all_of(node.children.begin(), node.children.end(),
                    [this](const auto& child) { return eval(*child); });
            case Node::Kind::Or:
                return std::any_of(node.children.begin(), node.children.end(),
                    [this](const auto& child) { return eval(*child); });
            case Node::Kind::Not:
                return !eval(*node.children[0]);
            case Node::Kind::Compare:
                return compare(node.op, node.mode, node.left, node.right.front());
            case Node::Kind::In:
                for (const Operand& item : node.right) {
                    // The in-list is true as soon as one item equals the left side; a null left
                    // side never matches any item.
                    if (compare(Op::Eq, node.mode, node.left, item))
                        return true;
                }
                return false;
            }
            return false;
        }
    };
    return Evaluator{table, slot}.eval(*m_root);
}
