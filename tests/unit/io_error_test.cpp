/*
 * Checks the wording of I/O failures by error code, the core::IoError exception that carries both,
 * and the full stop added for the error box.
 */
#include "io_error.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IoError, TextByTheSystemsErrorCode) {
  // Codes without wording of their own fall back to their number, so 21 gives "I/O error 21".
  const std::pair<unsigned long, std::wstring> cases[] = {
      {2, L"File not found"},           {3, L"Invalid filename"},  {4, L"Too many open files"},
      {5, L"File access denied"},       {100, L"Read beyond end of file"}, {101, L"Disk full"},
      {106, L"Invalid numeric input"},  {0, L"I/O error 0"},       {1, L"I/O error 1"},
      {21, L"I/O error 21"},            {102, L"I/O error 102"},   {1234567, L"I/O error 1234567"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(core::IoErrorText(code), text) << code;
}

TEST(ErrorBox, FullStopAppendedOnce) {
  EXPECT_EQ(core::WithFullStop(L"File not found"), L"File not found.");
  EXPECT_EQ(core::WithFullStop(L"Done."), L"Done.");
  EXPECT_EQ(core::WithFullStop(L""), L".");
}

TEST(IoError, TheFailureCarriesItsCodeAndItsTextForTheErrorBox) {
  // Caught by reference to the base class, so the object stays a core::IoError; the cast to a
  // reference would throw std::bad_cast for any other type.
  try {
    throw core::IoError(2);
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.Message(), L"File not found");
    EXPECT_EQ(dynamic_cast<const core::IoError&>(e).Code(), 2u);
  }
  EXPECT_EQ(core::IoError(21).Message(), L"I/O error 21");
  // The error box adds the full stop; the texts carry none of their own.
  EXPECT_EQ(core::WithFullStop(core::IoErrorText(2)), L"File not found.");
  EXPECT_EQ(core::WithFullStop(core::IoErrorText(21)), L"I/O error 21.");
}

}  // namespace
