#pragma once
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class MemTable;

// A parsed filter such as "Nr=3 and ano=2025 and mes=4", "(QtPelstrom>=1)" or
// "(Nr in (1, 2, 5))". Grammar: or-terms of and-terms of [not] factors; a
// factor is a parenthesised expression, "operand op operand" with
// = <> != < > <= >=, or "operand in (operand, ...)". Operands are field names
// (any case), numbers and 'quoted texts' ('' inside for a quote).
class FilterExpression {
public:
    struct Node;

    // An equality on a stored field that every matching row must meet
    // (a top-level conjunct "Field = literal" or "Field in (...)"): keys are
    // already in the field's stored form.
    struct EqualityTerm {
        int field;
        std::vector<QVariant> keys;
    };

    // Throws PelstromError with a Portuguese message naming the expression.
    static std::unique_ptr<FilterExpression> parse(const QString& text, const MemTable& table);
    ~FilterExpression();

    QString text() const { return m_text; }
    // Evaluates on a stored row (calculated fields as last calculated).
    bool matches(const MemTable& table, int slot) const;
    const std::vector<EqualityTerm>& equalityTerms() const { return m_terms; }

private:
    FilterExpression() = default;

    QString m_text;
    std::unique_ptr<Node> m_root;
    std::vector<EqualityTerm> m_terms;
};
