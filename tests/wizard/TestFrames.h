#pragma once

#include "TWizardFrame.h"

using namespace Qt::Literals::StringLiterals;

// Page kinds for the tests: an input page, a kind derived from it and a progress page.

class TInputFrame : public TWizardFrame {
    Q_OBJECT
public:
    TInputFrame()
        : TWizardFrame(u"Přihlášení"_s, u"Zadejte své údaje"_s, fpPersistent, u"Nastavení připojení"_s, {}) {}
};

class TSpecialInputFrame final : public TInputFrame {
    Q_OBJECT
};

class TProgressFrame final : public TWizardFrame {
    Q_OBJECT
public:
    TProgressFrame()
        : TWizardFrame(u"Stahování"_s, {}, fpTransient, {}, u"&Instalovat"_s) {}
};
