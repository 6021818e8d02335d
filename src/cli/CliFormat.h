#pragma once

#include "DownloadAmounts.h"
#include "TKapiCompany.h"
#include "TKapiFileList.h"
#include "TKapiFriendlyError.h"
#include "TKapiProductList.h"

#include <QStringList>

#include <nlohmann/json.hpp>

// The exit codes of the command line.
enum TCliExitCode : int {
    ecSuccess = 0,
    ecFailure = 1, // a fault of the program itself
    ecUsage = 2,
    ecAccessDenied = 3,
    ecProxyAuthorization = 4,
    ecUnavailable = 5,
    ecCommunication = 6,
    ecSaving = 7,
    ecInterrupted = 130,
};

// The exit code of a failure of this category.
[[nodiscard]] TCliExitCode ExitCodeFor(TKapiErrorId identifier);

// The program's small HTML as plain text: "<br>" a line break, entities decoded, a link as
// "text (address)", other tags dropped, runs of white space one blank as a browser shows them.
[[nodiscard]] QString PlainTextFromHtml(QStringView html);

// Text from outside (server, files) made harmless for a terminal: control characters, which
// could move the cursor or rewrite the screen, become U+FFFD. Line breaks are kept when asked.
[[nodiscard]] QString TerminalSafeText(QStringView text, bool keepLineBreaks = false);

// A friendly error as text: the title, the solution as plain text, and after an empty line
// "Podrobnosti pro odborníky:" with the technical lines indented (only when there are any).
// Ends with a line break.
[[nodiscard]] QString FriendlyErrorText(const YKapiFriendlyError& error);

// The company in two lines and the products one per line in columns: name, version
// "%d.%.2d.%.3d", release date or nothing, licence number, subscription. The products are
// taken in the order given. Ends with a line break.
[[nodiscard]] QString ProductsText(const YKapiCompany& company, const YKapiProductList& products);

// One JSON object: {"Company": {"Name", "IC"}, "Products": [...]} with each product's "Name",
// "Version" (all four parts), "ReleaseDate" (ISO date or null), "LicenseNumber",
// "SubscriptionEndDate" and "SubscriptionValid".
[[nodiscard]] nlohmann::ordered_json ProductsJson(const YKapiCompany& company,
                                                  const YKapiProductList& products);
[[nodiscard]] nlohmann::ordered_json ProductJson(const TKapiProduct& product);

// The file --checksums adds to the installation.
extern const QString ChecksumsFileName;
// The checksums of the files as "sha256sum -c" reads them, one line "<hex>  <name>" each, in
// order; a name with a backslash or a line break is written escaped ("\\", "\n") on a line
// that begins with a backslash, as sha256sum writes it.
[[nodiscard]] QByteArray ChecksumsFileContent(const YKapiFileList& files);

// JSON as UTF-8 text with a final line break.
[[nodiscard]] QByteArray JsonOutput(const nlohmann::ordered_json& json);
