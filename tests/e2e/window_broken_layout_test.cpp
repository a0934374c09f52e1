// setup.exe with a layout that cannot be read, in a copy whose layout resource is replaced: an error
// box, exit code 1, no window and nothing started. And a failure inside the creation handler, shown
// before the window, which then works.
#include "window_tests.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace e2e;
using namespace e2e::window_tests;

// A resource's type or name: a number or a string.
struct ResourceId {
  WORD number = 0;
  std::wstring text;
  explicit ResourceId(const wchar_t* id) {
    if (IS_INTRESOURCE(id)) {
      number = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(id));
    } else {
      text = id;
    }
  }
  const wchar_t* Get() const { return text.empty() ? MAKEINTRESOURCEW(number) : text.c_str(); }
};

struct Resource {
  ResourceId type, name;
  WORD language;
  std::string bytes;
};

// Every resource of an executable: the system lists the types, each type's names and each name's
// languages; the callbacks collect them.
struct ResourceWalk {
  std::vector<ResourceId> types;
  std::vector<std::pair<ResourceId, ResourceId>> names;  // type, name
  std::vector<Resource> found;
  bool unreadable = false;

  static BOOL CALLBACK Type(HMODULE, LPWSTR type, LONG_PTR walk) {
    reinterpret_cast<ResourceWalk*>(walk)->types.emplace_back(type);
    return TRUE;
  }
  static BOOL CALLBACK Name(HMODULE, LPCWSTR type, LPWSTR name, LONG_PTR walk) {
    reinterpret_cast<ResourceWalk*>(walk)->names.emplace_back(ResourceId(type), ResourceId(name));
    return TRUE;
  }
  static BOOL CALLBACK Language(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR walk) {
    const HRSRC found = FindResourceExW(module, type, name, language);
    const HGLOBAL data = found ? LoadResource(module, found) : nullptr;
    auto* self = reinterpret_cast<ResourceWalk*>(walk);
    if (!data) {
      self->unreadable = true;
      return FALSE;
    }
    self->found.push_back(
        {ResourceId(type), ResourceId(name), language,
         std::string(static_cast<const char*>(LockResource(data)), SizeofResource(module, found))});
    return TRUE;
  }
};

std::vector<Resource> ResourcesOf(const std::wstring& exe) {
  const HMODULE module =
      LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) throw std::runtime_error("cannot load setup.exe's resources");
  const win::LibraryHandle loaded(module);
  ResourceWalk walk;
  const auto at = reinterpret_cast<LONG_PTR>(&walk);
  EnumResourceTypesW(module, &ResourceWalk::Type, at);
  for (const ResourceId& type : walk.types) EnumResourceNamesW(module, type.Get(), &ResourceWalk::Name, at);
  for (const auto& [type, name] : walk.names)
    EnumResourceLanguagesW(module, type.Get(), name.Get(), &ResourceWalk::Language, at);
  if (walk.unreadable) throw std::runtime_error("a resource of setup.exe cannot be read");
  return walk.found;
}

bool IsLayout(const Resource& r) {
  return r.type.Get() == MAKEINTRESOURCEW(10) /* RT_RCDATA */ && r.name.text == L"TFORM1";
}

// The executable's layout TFORM1, as text.
std::string LayoutOf(const std::wstring& exe) {
  for (const Resource& r : ResourcesOf(exe))
    if (IsLayout(r)) return r.bytes;
  throw std::runtime_error("setup.exe has no layout TFORM1");
}

// Writes the executable's resources anew with its layout replaced by another text, or without it
// (all of them anew, since Wine's UpdateResourceW without data leaves a resource in place).
void ReplaceLayout(const std::wstring& exe, const std::optional<std::string>& layout) {
  std::vector<Resource> resources = ResourcesOf(exe);
  for (Resource& r : resources)
    if (IsLayout(r)) r.bytes = layout.value_or("");
  const HANDLE update = BeginUpdateResourceW(exe.c_str(), TRUE);
  if (!update) throw std::runtime_error("BeginUpdateResourceW failed");
  bool ok = true;
  for (Resource& r : resources) {
    if (IsLayout(r) && !layout) continue;
    ok = ok && UpdateResourceW(update, r.type.Get(), r.name.Get(), r.language, r.bytes.data(),
                               static_cast<DWORD>(r.bytes.size()));
  }
  if (!EndUpdateResourceW(update, !ok) || !ok) throw std::runtime_error("cannot replace the layout");
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("the layout has no line " + from);
  return text.replace(at, from.size(), to);
}

struct BrokenLayoutCase {
  const char* name;
  // The layout made from setup.exe's own; nothing: no layout at all.
  std::optional<std::string> (*broken)(const std::string& layout);
};

void PrintTo(const BrokenLayoutCase& c, std::ostream* out) { *out << c.name; }

class BrokenLayout : public Window, public testing::WithParamInterface<BrokenLayoutCase> {
 protected:
  // A copy of setup.exe with its layout made by `change`.
  std::wstring CopyWithLayout(std::optional<std::string> (*change)(const std::string&)) {
    const std::wstring exe = kRoot + L"\\bin\\setup.exe";
    MakeFolder(kRoot + L"\\bin");
    CopyFileTo(SetupExe(), exe);
    ReplaceLayout(exe, change(LayoutOf(exe)));
    return exe;
  }
};

TEST_P(BrokenLayout, ShowsAnErrorBoxAndExitsWithOneWithNoWindowAndNothingStarted) {
  const Process& setup = Start(CopyWithLayout(GetParam().broken));
  // The box is read again until its icon has been drawn.
  std::optional<MessageBoxInfo> box;
  WaitUntil([&] { return (box = WaitForMessageBox(setup.Id())) && box->errorIcon; });
  ASSERT_TRUE(box) << "no error box";
  EXPECT_EQ(box->caption, L"setup");  // the application title, from the executable's name
  EXPECT_FALSE(box->text.empty());
  EXPECT_TRUE(box->errorIcon);
  EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_EQ(FindWindowW(L"TForm1", nullptr), nullptr) << "a setup window exists";
  ClickButton(box->window, L"OK");

  EXPECT_EQ(Finish(), 1u);
  EXPECT_EQ(setup.ProcessesStarted(), 0u);
  EXPECT_EQ(UnpackerStarts(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    ReplacedInACopy, BrokenLayout,
    testing::Values(
        BrokenLayoutCase{"Missing", [](const std::string&) -> std::optional<std::string> { return {}; }},
        BrokenLayoutCase{"Malformed",
                         [](const std::string& layout) -> std::optional<std::string> {
                           return Replaced(layout, "[Edit1: TEdit]", "[Edit1 TEdit");
                         }},
        BrokenLayoutCase{"UnknownControlClass",
                         [](const std::string& layout) -> std::optional<std::string> {
                           return Replaced(layout, "[Edit1: TEdit]", "[Edit1: TMemo]");
                         }},
        BrokenLayoutCase{"UnknownHandler",
                         [](const std::string& layout) -> std::optional<std::string> {
                           return Replaced(layout, "OnClick = SpeedButton1Click", "OnClick = SpeedButton1Clik");
                         }}),
    [](const testing::TestParamInfo<BrokenLayoutCase>& info) { return std::string(info.param.name); });

// The copy and the rewriting themselves break nothing: the same layout written back starts as usual.
TEST_F(BrokenLayout, TheSameLayoutWrittenBackStarts) {
  const Process& setup = Start(CopyWithLayout([](const std::string& layout) -> std::optional<std::string> {
    return layout;
  }));
  const HWND form = WaitForWindow(setup.Id(), L"TForm1", L"Setup");
  Activate(form);
  PressKeys({VK_MENU, 'S'});
  EXPECT_EQ(Finish(), 0u);
  EXPECT_EQ(setup.ProcessesStarted(), 0u);
}

// A failure inside the creation handler is shown in the error box, and the window shows after it
// and works. Nothing the user does makes FormCreate itself fail, so the copy binds the creation
// event to Unpack, which fails there: no source folder is recorded yet.
TEST_F(BrokenLayout, AFailureInTheCreationHandlerIsShownAndTheWindowShowsAfterIt) {
  const Process& setup = Start(CopyWithLayout([](const std::string& layout) -> std::optional<std::string> {
    const std::string field = "[Edit1: TEdit]";
    return Replaced(Replaced(layout, "OnCreate = FormCreate", "OnCreate = SpeedButton1Click"), field,
                    field + "\nText = D:\\Hry");
  }));
  std::optional<MessageBoxInfo> box;
  WaitUntil([&] { return (box = WaitForMessageBox(setup.Id())) && box->errorIcon; });
  ASSERT_TRUE(box) << "no error box";
  EXPECT_EQ(box->caption, L"setup");
  EXPECT_EQ(box->text, L"Nelze zjistit slo\u017eku, ze kter\u00e9 byla instalace spu\u0161t\u011bna.");
  EXPECT_TRUE(box->errorIcon);
  EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_EQ(FindProcessWindow(setup.Id(), L"TForm1"), nullptr) << "the window shows only after the box";
  ClickButton(box->window, L"OK");

  const SetupWindow w = WaitForSetupWindow(setup);
  EXPECT_EQ(TextOf(w.edit), L"D:\\Hry") << "the rest of the creation went on";
  ExpectStillOpenThenCancel(w);
}

}  // namespace
