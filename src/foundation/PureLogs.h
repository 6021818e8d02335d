#pragma once

class TPureLog;

// The foundation library's log, module "Pure".
TPureLog& PureLog();
// The application's log, module "App".
TPureLog& AppLog();
