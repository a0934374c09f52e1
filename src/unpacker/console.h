#pragma once
// Text mode's output: the console, or a file or pipe the output goes to, and the view of the run
// that writes there.
#include <windows.h>

#include <cstddef>
#include <string>

#include "messages.h"
#include "view.h"

namespace unpacker::win32 {

// Text (UTF-8, as messages.h gives it) to the console as UTF-16, so every name shows; to a file or
// pipe as UTF-8. A progress line is drawn over itself on a console only.
class Console {
 public:
  Console();

  void Out(const std::string& line) { Write(STD_OUTPUT_HANDLE, Fitted(line)); }
  void Err(const std::string& line) { Write(STD_ERROR_HANDLE, Fitted(line)); }

  // Replaces the progress line; nothing when output is not a console.
  void Progress(const std::string& utf8);

  size_t width() const { return width_; }

 private:
  // On a console, broken at blanks where the window would cut a word or a number.
  std::wstring Fitted(const std::string& line) const;
  void Write(DWORD which, const std::wstring& text);
  static void WriteRaw(HANDLE handle, const std::wstring& text);

  HANDLE out_;
  size_t width_ = 0;          // of a console's window, less one; 0 when output is not a console
  size_t shownProgress_ = 0;  // characters of the progress line on screen
};

// Text mode: the lines on the console, or in a file or pipe; the progress line on a console only.
class ConsoleView : public View {
 public:
  explicit ConsoleView(Console& console) : console_(console) {}
  void Out(const std::string& line) override { console_.Out(line); }
  void Err(const std::string& line) override { console_.Err(line); }
  bool ShowsProgress() const override { return console_.width() != 0; }
  void Progress(const ProgressState& state) override { console_.Progress(ProgressText(state, console_.width())); }

 private:
  Console& console_;
};

}  // namespace unpacker::win32
