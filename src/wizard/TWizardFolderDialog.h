#pragma once

#include <QFileDialog>

// The folder picker of the folder page: Qt's own dialog for folders, which checks the choice
// before it closes and stays open (with a warning) for a place that cannot take the
// installation: no folder, or a folder that holds files.
class TWizardFolderDialog final : public QFileDialog {
    Q_OBJECT

public:
    // Opens at the desktop (made when missing).
    explicit TWizardFolderDialog(QWidget* parent = nullptr);

    // Shows the dialog modally; the chosen folder, or empty when the user cancelled.
    [[nodiscard]] static QString SelectFolder(QWidget* parent);

    void accept() override;
};
