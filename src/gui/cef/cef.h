#pragma once
// Process-wide start and stop of the embedded browser, and its message loop.
#include <filesystem>
#include <string>

namespace vantorq::cef {
// Deletes the previous run's browser log, then starts the browser library.
// Throws RuntimeError "[cef] unable to initialize cef" when it refuses (the
// library has logged why).
void InitCef();
// The first step of InitCef: removes what is at the browser log's path;
// failures are ignored.
void DeletePreviousBrowserLog();
// One non-blocking pass of the browser's message loop; every browser callback
// runs inside it, on the calling thread.
void DoMessageLoopWork();
void CefShutdown();

// The start-failure message of a game whose interface cannot be shown.
std::string InterfaceFailureText(const std::string& why);

// "logs/last_cef_run.log": what the browser reports during a run (console
// lines, failed loads, web-process deaths), attached to crash reports.
std::filesystem::path GetBrowserLogPath();
// Appends one line with the local time while the browser library runs;
// failures to write are ignored. Line breaks in it (from a page's console,
// say) become indented continuation lines: no text forges a line.
void WriteBrowserLog(const std::string& line);
// The text as WriteBrowserLog writes it after the time stamp.
std::string BrowserLogLine(const std::string& text);
}  // namespace vantorq::cef
