#pragma once
// Handing files to the desktop from the window without making it wait: the file manager is asked
// over D-Bus (org.freedesktop.FileManager1.ShowItems) with an asynchronous call, and documents go
// to QDesktopServices. Any thread; the work itself always happens on the GUI thread.
#include <functional>
#include <string>

namespace velinor {

// Shows `path` selected in the file manager, or opens its folder when no file manager answers.
// On the GUI thread: starts and answers "" at once; a failure found later goes to `late`, on the
// GUI thread. On another thread (a command's worker): waits for the outcome, never longer than
// the D-Bus call's time-out and a moment more, and answers "" or the reason in French.
std::string ShowInFileManager(const std::string& path, std::function<void(const std::string&)> late = {});

// Opens a document with the desktop's program for its type. Answers "" or the reason in French.
std::string OpenDocument(const std::string& path);

}  // namespace velinor
