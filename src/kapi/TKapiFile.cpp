#include "TKapiFile.h"

#include "KapiFileNames.h"
#include "PureAssert.h"
#include "PureFormat.h"

TKapiFile::TKapiFile(QString name, YPureData content)
    : fName(std::move(name))
    , fContent(std::move(content)) {
    // The file is written to its folder under this name, so it must not lead out of it.
    PURE_ASSERT(IsUsableFileName(fName));
    PURE_ASSERT(fContent);
}

QString TKapiFile::InfoDetails() const {
    return FormatWithObjects(u"Name=\"%s\", Content=%o", fName, fContent);
}
