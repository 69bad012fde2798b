/*
 * Takes the width from the standard delegate, which measures the text, and replaces only the
 * height with the fixed one.
 */
#include "qt/FixedLineHeightDelegate.h"

FixedLineHeightDelegate::FixedLineHeightDelegate(int lineHeight, QObject* parent)
    : QStyledItemDelegate(parent), lineHeight_(lineHeight) {}

QSize FixedLineHeightDelegate::sizeHint(const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), lineHeight_};
}
