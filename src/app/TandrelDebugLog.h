#pragma once

// Debug mode's log file. Outside debug mode no module log has a writer, so nothing is written.

// Opens a fresh log file at TheTandrel().LogFilePath() and gives it to every module log: "App"
// keeps its level, the others log at Debug. The file opens with the activation line naming
// the version, language, build and executable. Raises EPureFileError when the file cannot be
// made.
void StartDebugLogging();
