// The floor for setup.exe's start-up: the bare window of bare_window.cpp with setup's manifest
// (Common Controls 6) and the same five child windows as the setup window, of the same classes at
// the same places: two buttons, the edit field, the list box and the drop-down list. Nothing else:
// no layout, no pictures, no entries. What setup takes beyond this is its own start-up work.
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Child {
    const wchar_t* className;
    const wchar_t* text;
    DWORD style;
    DWORD exStyle;
    RECT bounds;  // left, top, width, height
};

// The setup window's windowed controls, as its layout places them at 96 DPI.
constexpr Child kChildren[] = {
    {L"Button", L"&Rozbal", BS_PUSHBUTTON, 0, {248, 123, 65, 21}},
    {L"Button", L"&Storno", BS_PUSHBUTTON, 0, {183, 123, 65, 21}},
    {L"ListBox", L"", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE,
     {5, 49, 308, 65}},
    {L"ComboBox", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, {5, 124, 85, 19 * 12}},
    {L"Edit", L"C:\\", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {93, 20, 220, 21}},
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"ControlsFloor";
    if (!RegisterClassW(&windowClass)) return 1;

    constexpr DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    RECT frame{0, 0, 321, 153};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_TOOLWINDOW);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"Setup", style,
                                  CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    int id = 100;
    for (const Child& child : kChildren) {
        const RECT& b = child.bounds;
        HWND control = CreateWindowExW(child.exStyle, child.className, child.text,
                                       WS_CHILD | WS_VISIBLE | child.style, b.left, b.top, b.right,
                                       b.bottom, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)),
                                       instance, nullptr);
        if (!control) return 1;
        SendMessageW(control, WM_SETFONT, font, FALSE);
    }
    ShowWindow(window, show);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
