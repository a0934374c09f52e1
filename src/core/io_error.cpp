/*
 * Builds the failure's message from its code and keeps both.
 */
#include "io_error.h"

#include "texts.h"

namespace core {

IoError::IoError(unsigned long code) : Exception(IoErrorText(code)), code_(code) {}

}  // namespace core
