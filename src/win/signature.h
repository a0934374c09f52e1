#pragma once
// Authenticode signatures of programs, as the system checks them. wintrust.dll is looked up at run
// time from System32, so that a program that never checks a signature does not load it, and the
// programs import nothing Vista lacks.
#include <windows.h>

#include <string>

namespace win {

struct Signature {
  enum class State {
    None,         // the file carries no signature
    Holds,        // its bytes are those signed, signed with the key of the certificate below
    DoesNotHold,  // it carries one, but its bytes changed after signing or the signature is broken
  };
  State state = State::None;
  std::string signer;  // the signer's certificate as encoded, when the signature holds
};

// Whether a loaded image carries a signature at all: a certificate table in its headers. Loads and
// reads nothing.
bool ImageCarriesSignature(HMODULE module);

// The signature of the file `path`, read through `file` when given (opened for reading), so that
// what is checked is the file the caller holds. Whether the signer's certificate chains to a root
// this machine trusts is not asked: Windows judges that itself when it starts a program; what the
// caller compares is the certificate. Throws when the system cannot check signatures.
Signature CheckSignature(const std::wstring& path, HANDLE file = nullptr);

}  // namespace win
