// TLocationEntry: the line where a path is typed for a tree (Ctrl+L), over the top strip of the
// tree's pane. It offers the folders (and, for a tree that shows files, the files) that begin
// with what is typed; Enter takes the tree there, Esc or leaving the line puts it away.
#pragma once

#include <QLineEdit>

class QStringListModel;
class ShellTree;

class TLocationEntry : public QLineEdit {
    Q_OBJECT
public:
    // Placed over strip (hidden until Open), for tree.
    TLocationEntry(ShellTree* tree, QWidget* strip);

    // Shows the line over the strip with the tree's path selected, and gives it the focus.
    void Open();
    // The path a typed text names: "~" is the home folder, and a relative path is taken from
    // the folder of the tree's selection (from "/" when it has none). Not checked.
    static QString ResolvedPath(const QString& text, const QString& treePath);

signals:
    // The text named nothing the tree shows; the line stays open with it.
    void refused(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Go();
    void Close();
    void ListFolderOf(const QString& text);

    ShellTree* m_tree;
    QStringListModel* m_model;
    QString m_listed;       // the folder part of the text the model lists
};
