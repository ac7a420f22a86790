/*
 * A combo box whose entries and closed face are drawn centred. A delegate centres each list entry
 * and turns eliding off. paintEvent draws the style's frame with the text removed, then draws the
 * text itself, centred in the edit field's rectangle.
 */
#include "CenteredComboBox.h"

#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {
class CenteredDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
        option->textElideMode = Qt::ElideNone;
    }
};
} // namespace

CenteredComboBox::CenteredComboBox(QWidget *parent) : QComboBox(parent)
{
    setItemDelegate(new CenteredDelegate(this));
    setMaxVisibleItems(10);
}

void CenteredComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString text = option.currentText;
    // The text is cleared so the style draws no left-aligned copy under the centred one.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.drawText(field, Qt::AlignCenter | Qt::TextSingleLine, text);
}
