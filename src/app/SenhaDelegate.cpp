/*
 * Masks a password column in item views: the displayed text becomes one black circle per
 * character, so a six-character password shows six, and the line editor uses password echo.
 */
#include "app/SenhaDelegate.h"

#include <QLineEdit>

QString SenhaDelegate::displayText(const QVariant& value, const QLocale&) const
{
    return QString(value.toString().size(), QChar(0x25CF));
}

QWidget* SenhaDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setEchoMode(QLineEdit::Password);
    return editor;
}
