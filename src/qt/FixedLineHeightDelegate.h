#pragma once

#include <QStyledItemDelegate>

//! Draws list lines as usual but gives each the same height, whatever the font, so a list
//! shows as many lines as its pixel layout plans for.
class FixedLineHeightDelegate : public QStyledItemDelegate {
public:
    FixedLineHeightDelegate(int lineHeight, QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int lineHeight_;
};
