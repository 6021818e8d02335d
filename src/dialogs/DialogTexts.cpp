/*
 * Defines the Czech button captions, window titles and context-menu items that the dialogs
 * declare. "&" marks the accelerator letter. The captions for no-to-all, yes-to-all, help and
 * close carry none, so they have no keyboard accelerator.
 */
#include "DialogTexts.h"

using namespace Qt::Literals::StringLiterals;

const QString CaptionYes = u"&Ano"_s;
const QString CaptionNo = u"&Ne"_s;
const QString CaptionOK = u"&OK"_s;
const QString CaptionCancel = u"&Storno"_s;
const QString CaptionAbort = u"&Přerušit"_s;
const QString CaptionRetry = u"&Znovu"_s;
const QString CaptionIgnore = u"&Ignorovat"_s;
const QString CaptionAll = u"&Vše"_s;
const QString CaptionNoToAll = u"Ne pro všechny"_s;
const QString CaptionYesToAll = u"Ano pro všechny"_s;
const QString CaptionHelp = u"Nápověda"_s;
const QString CaptionClose = u"Zavřít"_s;

const QString TitleWarning = u"Důležité upozornění"_s;
const QString TitleError = u"Chyba"_s;
const QString TitleInformation = u"Informace"_s;
const QString TitleConfirmation = u"Dotaz"_s;

const QString MenuSelectAll = u"Vybr&at vše"_s;
const QString MenuCopy = u"&Kopírovat"_s;
