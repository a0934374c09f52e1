#pragma once
// setup.exe as the tests meet it: the programs the build made, a kit for them, and the setup window
// with its five windowed controls. The test executable is told where the programs are.
#include "driver.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace e2e {

inline const std::wstring& SetupExe() {
  static const std::wstring path = DosPath(SETUP_EXE);
  return path;
}

// The unpacker's stand-in that records how it was started (recorder.cpp).
inline const std::wstring& RecorderExe() {
  static const std::wstring path = DosPath(RECORDER_EXE);
  return path;
}

// A kit folder, made with its missing parents: the recording stand-in as the unpacker setup.dat
// beside an archive data.dat. Given setupDat, those bytes are setup.dat instead; empty, there is no
// setup.dat at all.
inline void MakeKit(const std::wstring& folder, const std::optional<std::string>& setupDat = {}) {
  MakeFolder(folder);
  const std::wstring unpacker = Join(folder, L"setup.dat");
  if (!setupDat) {
    CopyFileTo(RecorderExe(), unpacker);
  } else if (!setupDat->empty()) {
    WriteBytes(unpacker, *setupDat);
  }
  WriteBytes(Join(folder, L"data.dat"), "an archive\n");
}

// Waits for setup.exe and everything it started to end; its exit code.
inline DWORD Finish(const Process& setup) {
  const std::optional<DWORD> code = setup.WaitForExit();
  if (!code) throw std::runtime_error("setup.exe did not end");
  if (!setup.WaitForJob()) throw std::runtime_error("what setup.exe started did not end");
  return *code;
}

struct SetupWindow {
  HWND form = nullptr;
  HWND list = nullptr;    // DirectoryListBox1
  HWND drives = nullptr;  // DriveComboBox1
  HWND edit = nullptr;    // Edit1, the target field
  HWND unpack = nullptr;  // SpeedButton1 "&Rozbal"
  HWND cancel = nullptr;  // SpeedButton2 "&Storno"
};

inline HWND ButtonReading(HWND form, const std::wstring& caption) {
  for (HWND button : ChildWindows(form, L"Button"))
    if (TextOf(button) == caption) return button;
  throw std::runtime_error("the window has no button reading its caption");
}

// The process's setup window once it shows, brought to the foreground, once the folder list has
// the focus that the first activation gives it.
inline SetupWindow WaitForSetupWindow(const Process& setup) {
  SetupWindow w;
  w.form = WaitForWindow(setup.Id(), L"TForm1", L"Setup");
  w.list = OnlyChild(w.form, L"ListBox");
  w.drives = OnlyChild(w.form, L"ComboBox");
  w.edit = OnlyChild(w.form, L"Edit");
  w.unpack = ButtonReading(w.form, L"&Rozbal");
  w.cancel = ButtonReading(w.form, L"&Storno");
  Activate(w.form);
  if (!WaitUntil([&] { return FocusOf(w.form) == w.list; }))
    throw std::runtime_error("the folder list did not get the focus");
  return w;
}

}  // namespace e2e
