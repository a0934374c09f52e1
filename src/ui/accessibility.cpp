/*
 * Gives a window an accessible name through the system's annotation service, and strips
 * accelerator marks from a caption so that it can serve as such a name.
 */
#include "accessibility.h"

#include <initguid.h>  // defines the GUIDs oleacc.h declares, in this file only
#include <oleacc.h>

#include <win/handle.h>

namespace ui {

void SetAccessibleName(HWND control, const std::wstring& name) {
  IAccPropServices* made = nullptr;
  // Fails unless COM is initialised on this thread, so the caller does that first.
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                              reinterpret_cast<void**>(&made))))
    return;
  const win::ComPointer<IAccPropServices> services(made);
  services.get()->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME,
                                 name.c_str());
}

std::wstring WithoutAccelerator(const std::wstring& caption) {
  std::wstring text;
  for (size_t i = 0; i < caption.size(); ++i) {
    // "&Open" gives "Open", "A&&B" gives "A&B"; a lone "&" at the end stays.
    if (caption[i] == L'&' && i + 1 < caption.size()) ++i;  // "&&" stands for one "&"
    text += caption[i];
  }
  return text;
}

}  // namespace ui
