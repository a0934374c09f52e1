// What the program takes differently from the C++ runtime, to leave out code it never needs.
#include <cstdlib>
#include <exception>
#include <new>

// Nothing escapes wWinMain, so the runtime's verbose handler for a failure nobody caught would
// never speak; replacing it leaves its demangler, a fifth of the program, out of the executable.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

// The helpers through which the library's containers report a failure. The library's own throw
// std::length_error and its kin, whose message strings are the library's copy-on-write strings: on
// i686 these would bring that string code, about 90 KB, whole. Ours throw the same kinds of
// failure with the message as given; the error box shows them as it shows any std::exception.
namespace {

class LibraryFailure : public std::exception {
 public:
  explicit LibraryFailure(const char* message) : message_(message) {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;
};

}  // namespace

namespace std {
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char* message) { throw LibraryFailure(message); }
void __throw_logic_error(const char* message) { throw LibraryFailure(message); }
// The format's arguments are left out: the failure is a fault of the program, not of its input.
void __throw_out_of_range_fmt(const char* format, ...) { throw LibraryFailure(format); }
}  // namespace std
