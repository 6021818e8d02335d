#pragma once

#include <QString>

// How the wizard and the command line show the amount downloaded so far.

// Millions of bytes with one decimal and the user's thousands grouping ("1 234,6" in Czech).
[[nodiscard]] QString DownloadAmountText(qint64 bytes);
// "%s MB" when the total is unknown (0), else "%s / %s MB".
[[nodiscard]] QString DownloadProgressText(qint64 total, qint64 received);
