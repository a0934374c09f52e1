#include "signature.h"

#include "system.h"

#include <core/exception.h>
#include <core/texts.h>

#include <softpub.h>
#include <wintrust.h>

namespace win {

bool ImageCarriesSignature(HMODULE module) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].Size != 0;
}

namespace {

// What WinVerifyTrust reports about the signer's certificate chain alone, once the file's hash and
// the signature have checked out: a root this machine does not trust (a self-signed or a company's
// own certificate), a chain it cannot complete, a certificate expired without a timestamp.
bool OnlyTheChainIsUntrusted(LONG result) {
  switch (static_cast<HRESULT>(result)) {
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_UNTRUSTEDTESTROOT:
    case CERT_E_CHAINING:
    case CERT_E_EXPIRED:
      return true;
    default:
      return false;
  }
}

// The results that mean there is no signature to check.
bool NoSignature(LONG result) {
  switch (static_cast<HRESULT>(result)) {
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN:
      return true;
    default:
      return false;
  }
}

// wintrust.dll's three functions, looked up once: the DLL stays for the rest of the process, as
// an import would, rather than being loaded again for each file checked.
struct WinTrust {
  decltype(&WinVerifyTrust) verify = nullptr;
  decltype(&WTHelperProvDataFromStateData) providerData = nullptr;
  decltype(&WTHelperGetProvSignerFromChain) signerOf = nullptr;
};

template <typename Function>
void LookUp(HMODULE module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Throws with the system's reason when the DLL or a function is missing; a later call tries again.
// (Only setup's one thread checks signatures.)
const WinTrust& WinTrustFunctions(const std::wstring& path) {
  static WinTrust functions;
  if (functions.verify && functions.providerData && functions.signerOf) return functions;
  if (const HMODULE wintrust = LoadSystemDll(L"wintrust.dll")) {
    LookUp(wintrust, "WinVerifyTrust", functions.verify);
    LookUp(wintrust, "WTHelperProvDataFromStateData", functions.providerData);
    LookUp(wintrust, "WTHelperGetProvSignerFromChain", functions.signerOf);
  }
  if (!functions.verify || !functions.providerData || !functions.signerOf) {
    const DWORD error = GetLastError();
    throw core::Exception(core::CannotCheckSignatureText(path, SystemErrorText(error)));
  }
  return functions;
}

}  // namespace

Signature CheckSignature(const std::wstring& path, HANDLE file) {
  const WinTrust& wintrust = WinTrustFunctions(path);

  WINTRUST_FILE_INFO subject{};
  subject.cbStruct = sizeof subject;
  subject.pcwszFilePath = path.c_str();
  subject.hFile = file;
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // No revocation lists and nothing from the network: the check runs as the user waits, perhaps
  // offline, and a revoked publisher is Windows' own to refuse when it starts setup.exe.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &subject;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG result = wintrust.verify(nullptr, &action, &data);

  Signature signature;
  if (NoSignature(result)) {
    signature.state = Signature::State::None;
  } else if (result == ERROR_SUCCESS || OnlyTheChainIsUntrusted(result)) {
    // The signer's certificate is the first of its chain.
    CRYPT_PROVIDER_DATA* provider = wintrust.providerData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? wintrust.signerOf(provider, 0, FALSE, 0) : nullptr;
    if (signer && signer->csCertChain > 0 && signer->pasCertChain[0].pCert) {
      const CERT_CONTEXT* certificate = signer->pasCertChain[0].pCert;
      signature.state = Signature::State::Holds;
      signature.signer.assign(reinterpret_cast<const char*>(certificate->pbCertEncoded), certificate->cbCertEncoded);
    } else {
      signature.state = Signature::State::DoesNotHold;
    }
  } else {
    signature.state = Signature::State::DoesNotHold;
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  wintrust.verify(nullptr, &action, &data);
  return signature;
}

}  // namespace win
