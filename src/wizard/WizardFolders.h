#pragma once

#include <QString>

// The wizard's words about the folder that receives a saved installation; the rules for that
// folder are the saving's (SavingFolders.h).

// The titled warning about a chosen folder that holds files: its name and the button that
// makes a new folder are highlighted.
[[nodiscard]] QString NotEmptyMessage(const QString& path, const QString& buttonName);
