/*
 * Rethrows the exception being handled so that its type picks the text.
 */
#include "exceptions.h"

#include <core/texts.h>
#include <win/system.h>

#include <exception>

namespace ui {

std::wstring CurrentExceptionText() {
  try {
    // With no exception being handled, this calls std::terminate.
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return win::Widen(e.what());
  } catch (...) {
    return core::kUnknownFailure;
  }
}

}  // namespace ui
