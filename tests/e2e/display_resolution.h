#pragma once
// The display's resolution for a test, as a user sets it: Wine reads LogPixels when a program starts.
#include <windows.h>

#include <stdexcept>

namespace e2e {

// Sets the display's pixels per inch for programs started from now on; puts the old value back.
class DisplayResolution {
 public:
  explicit DisplayResolution(DWORD dpi) {
    DWORD size = sizeof old_;
    had_ = RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD, nullptr, &old_, &size) == ERROR_SUCCESS;
    Set(dpi);
  }
  ~DisplayResolution() {
    if (had_) {
      Set(old_);
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
    }
  }
  DisplayResolution(const DisplayResolution&) = delete;
  DisplayResolution& operator=(const DisplayResolution&) = delete;

 private:
  static void Set(DWORD dpi) {
    if (RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &dpi, sizeof dpi) != ERROR_SUCCESS)
      throw std::runtime_error("cannot set the display resolution");
  }
  static constexpr const wchar_t* kKey = L"Control Panel\\Desktop";
  static constexpr const wchar_t* kValue = L"LogPixels";
  DWORD old_ = 96;
  bool had_ = false;
};

}  // namespace e2e
