#pragma once

#include "TKapiFileList.h"
#include "TKapiProduct.h"

// How the program completes a product's installation before saving it: the files the server
// delivered, its auxiliary file when it sent one, and a page that describes the installation.

// The server's auxiliary file and the description page, as the installation folder names them.
extern const QString InstallTxiFileName;
extern const QString InstallationDescriptionFileName;

// The downloaded files followed by "install.txi" with the given content, or exactly the
// downloaded files when the preparation delivered none. The given list stays as it is.
[[nodiscard]] YKapiFileList WithInstallTxiFile(const YKapiFileList& downloadedFiles,
                                               const YPureData& installTxiContent);

// The files followed by "Popis instalace.htm", the page that tells the licence owner which file
// starts the installation of this product. The given list stays as it is.
[[nodiscard]] YKapiFileList WithInstallationDescription(const YKapiFileList& files,
                                                        const YKapiProduct& product,
                                                        const QString& licenseOwner,
                                                        const QString& installStartFileName);
