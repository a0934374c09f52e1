#include "signature.h"

#include "handle.h"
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

}  // namespace

Signature CheckSignature(const std::wstring& path, HANDLE file) {
  const LibraryHandle wintrust(LoadSystemDll(L"wintrust.dll"));
  if (!wintrust) {
    const DWORD error = GetLastError();
    throw core::Exception(core::CannotCheckSignatureText(path, SystemErrorText(error)));
  }
  const auto verify = reinterpret_cast<decltype(&WinVerifyTrust)>(
      reinterpret_cast<void*>(GetProcAddress(wintrust.get(), "WinVerifyTrust")));
  const auto providerData = reinterpret_cast<decltype(&WTHelperProvDataFromStateData)>(
      reinterpret_cast<void*>(GetProcAddress(wintrust.get(), "WTHelperProvDataFromStateData")));
  const auto signerOf = reinterpret_cast<decltype(&WTHelperGetProvSignerFromChain)>(
      reinterpret_cast<void*>(GetProcAddress(wintrust.get(), "WTHelperGetProvSignerFromChain")));
  if (!verify || !providerData || !signerOf) {
    const DWORD error = GetLastError();
    throw core::Exception(core::CannotCheckSignatureText(path, SystemErrorText(error)));
  }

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
  const LONG result = verify(nullptr, &action, &data);

  Signature signature;
  if (NoSignature(result)) {
    signature.state = Signature::State::None;
  } else if (result == ERROR_SUCCESS || OnlyTheChainIsUntrusted(result)) {
    // The signer's certificate is the first of its chain.
    CRYPT_PROVIDER_DATA* provider = providerData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? signerOf(provider, 0, FALSE, 0) : nullptr;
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
  verify(nullptr, &action, &data);
  return signature;
}

}  // namespace win
