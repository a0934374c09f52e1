// The yardstick of a C++ program: the bare window of bare_window.cpp, written as a C++ program
// writes it, with its title in a std::wstring and a failure reported from an exception. What the
// C++ runtime brings with these two is what any clear C++ window program starts from.
#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateBareWindow(HINSTANCE instance, const std::wstring& title) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"BareCppWindow";
    if (!RegisterClassW(&windowClass)) throw std::runtime_error("cannot register the window class");

    constexpr DWORD style = WS_CAPTION | WS_SYSMENU;
    RECT frame{0, 0, 321, 153};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_TOOLWINDOW);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, title.c_str(), style,
                                  CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window) throw std::runtime_error("cannot create the window");
    return window;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    try {
        ShowWindow(CreateBareWindow(instance, L"Setup"), show);
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, e.what(), "Setup", MB_OK | MB_ICONERROR);
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

// As setup.exe does: every failure is caught, so the runtime's verbose handler for an uncaught one,
// with its demangler, has nothing to do and is replaced.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
