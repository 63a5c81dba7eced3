#pragma once
// Process-wide start and stop of the embedded browser.
namespace vantorq::cef {
// Throws RuntimeError "[cef] unable to initialize cef" when the library refuses.
void InitCef();
// Runs the browser's message loop once.
void DoMessageLoopWork();
void CefShutdown();
}  // namespace vantorq::cef
