/*
 * Runs executable paths through core::AppTitleFromExePath: folder, .exe and a trailing .setup go,
 * the first letter keeps its case and the rest turn small, so InstALL.exe gives Install.
 */
#include "app_title.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(AppTitle, FromTheExecutableName) {
  // The dot in a.b belongs to the folder, so noext stays whole.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"C:\\Kit\\setup.exe", L"setup"},
      {L"D:\\SETUP.EXE", L"Setup"},
      {L"C:\\Kit\\my.setup.exe", L"my"},
      {L"C:\\Kit\\My.Setup.exe", L"My"},
      {L"\\\\srv\\share\\InstALL.exe", L"Install"},
      {L"C:\\a.b\\noext", L"noext"},
      {L"E:\\M\u016eJ.SETUP.EXE", L"M\u016fj"},                       // MŮJ -> Můj
      {L"E:\\\u010cE\u0160TINA.exe", L"\u010ce\u0161tina"},           // ČEŠTINA -> Čeština
      {L"E:\\\u00c9T\u00c9.exe", L"\u00c9t\u00e9"},                  // ÉTÉ -> Été
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(core::AppTitleFromExePath(path), title) << path;
}

}  // namespace
