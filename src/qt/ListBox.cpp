/*
 * Separates selections made by input from those made by program. The mouse and key handlers run
 * the base class's handling inside AsUserInput, which raises inputDepth_; a selection signal
 * arriving meanwhile sets changedByInput_, and the outermost call then emits UserSelectionChanged.
 */
#include "qt/ListBox.h"

#include "qt/FixedLineHeightDelegate.h"

ListBox::ListBox(int lineHeight, QWidget* parent) : QListWidget(parent) {
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedLineHeightDelegate(lineHeight, this));
    connect(this, &QListWidget::itemSelectionChanged, this, &ListBox::NoteSelectionChange);
}

template <typename Handling>
void ListBox::AsUserInput(Handling handling) {
    // Lowers the count even when the handling throws; left raised, it would make later selections
    // by program count as the user's.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    };
    {
        const Depth nested(inputDepth_);
        handling();
    }
    // A nested event leaves the flag to the outermost one. The flag is cleared before the emit, so
    // input handled inside a slot starts afresh.
    if (inputDepth_ == 0 && changedByInput_) {
        changedByInput_ = false;
        emit UserSelectionChanged();
    }
}

void ListBox::NoteSelectionChange() {
    if (inputDepth_ > 0) changedByInput_ = true;
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const {
    // A click below the last line is on no line: the selection stays, as in a Win32 list box.
    if (!index.isValid()) return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command =
        QListWidget::selectionCommand(index, event);
    // Ctrl with a click on the selected line asks for Deselect, which would empty the list.
    if (command.testFlag(QItemSelectionModel::Deselect) ||
        command.testFlag(QItemSelectionModel::Toggle)) {
        return QItemSelectionModel::NoUpdate;
    }
    return command;
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    AsUserInput([&] { QListWidget::mousePressEvent(event); });
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
    AsUserInput([&] { QListWidget::mouseMoveEvent(event); });
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    AsUserInput([&] { QListWidget::mouseReleaseEvent(event); });
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    AsUserInput([&] { QListWidget::mouseDoubleClickEvent(event); });
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    AsUserInput([&] { QListWidget::keyPressEvent(event); });
}
