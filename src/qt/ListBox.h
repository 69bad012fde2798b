#pragma once

#include <QListWidget>

//! A list of text lines that tells the user's selections apart from the program's: the
//! selection signals of QListWidget fire for both, but a board chosen by program must not
//! count as the user's choice. Unsorted, single selection, every line the same height.
class ListBox : public QListWidget {
    Q_OBJECT

public:
    ListBox(int lineHeight, QWidget* parent);

signals:
    //! The user changed the selection with the mouse or the keyboard. Emitted once per input
    //! event, after the list has handled it; never for a selection made by program.
    void UserSelectionChanged();

protected:
    //! The user may choose another line but never leave the list with none: a click with Ctrl
    //! held on the selected line, or one below the last line, would clear it.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    //! Runs the list's own handling of an input event and reports what it selected.
    template <typename Handling>
    void AsUserInput(Handling handling);
    void NoteSelectionChange();

    int inputDepth_ = 0;  //!< How many input events are being handled (they may nest)
    bool changedByInput_ = false;
};
