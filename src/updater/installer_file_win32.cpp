// The installer on Windows: written through one handle that refuses other
// writers, then held read-only (writes and deletion by others refused) from
// before its signature is checked until its process has started, so the
// program started is the one checked.

#include <windows.h>
// After windows.h.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/process.h"
#include "platform/wide_text_win32.h"
#include "updater/installer_file.h"

namespace updater {

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

bool write_all(HANDLE file, std::string_view body) {
  std::size_t written = 0;
  while (written < body.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(body.size() - written, 1u << 20));
    DWORD done = 0;
    if (!WriteFile(file, body.data() + written, chunk, &done, nullptr) || done == 0) return false;
    written += done;
  }
  return true;
}

// True when the whole file, read from its start, is `body`.
bool holds_exactly(HANDLE file, std::string_view body) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || static_cast<unsigned long long>(size.QuadPart) != body.size()) return false;
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  std::vector<char> buffer(1u << 20);
  std::size_t checked = 0;
  while (checked < body.size()) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) || got == 0) return false;
    if (checked + got > body.size() || body.compare(checked, got, std::string_view(buffer.data(), got)) != 0) {
      return false;
    }
    checked += got;
  }
  return true;
}

std::string hex(const unsigned char* bytes, DWORD size) {
  std::string out;
  char two[3];
  for (DWORD i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02X", bytes[i]);
    out += two;
  }
  return out;
}

struct Signer {
  std::string common_name;
  std::string thumbprint;  // SHA-1, upper-case hex
};

Signer describe(PCCERT_CONTEXT certificate) {
  Signer signer;
  wchar_t name[512] = {0};
  if (CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), name, 512) > 1) {
    signer.common_name = platform::narrow(name);
  }
  unsigned char hash[20];
  DWORD size = sizeof hash;
  if (CertGetCertificateContextProperty(certificate, CERT_SHA1_HASH_PROP_ID, hash, &size)) {
    signer.thumbprint = hex(hash, size);
  }
  return signer;
}

// Authenticode over the open file, then its signer against the expected one.
base::Result<void> verify_signature(HANDLE file, const std::filesystem::path& path, const std::string& expected) {
  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof file_info;
  file_info.pcwszFilePath = path.c_str();
  file_info.hFile = file;
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file_info;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);

  base::Result<void> outcome;
  if (status != ERROR_SUCCESS) {
    outcome = base::err("安装程序的数字签名无效: " + platform::system_error_text(static_cast<unsigned long>(status)));
  } else {
    Signer signer;
    if (CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData)) {
      if (CRYPT_PROVIDER_SGNR* first = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0)) {
        if (first->csCertChain > 0 && first->pasCertChain && first->pasCertChain[0].pCert) {
          signer = describe(first->pasCertChain[0].pCert);
        }
      }
    }
    if (expected.empty()) {
      outcome = base::err("未设置安装程序的发布者，不启动未经确认的程序");
    } else if (!is_expected_signer(signer.common_name, signer.thumbprint, expected)) {
      outcome = base::err("安装程序的签名者不是本软件的发布者: " +
                          (signer.common_name.empty() ? signer.thumbprint : signer.common_name));
    }
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);
  return outcome;
}

}  // namespace

struct DownloadedInstaller::File {
  OwnedHandle held;  // read-only; others may read but not write or delete
};

void DownloadedInstaller::FileCloser::operator()(File* file) const { delete file; }

namespace detail {

base::Result<DownloadedInstaller> store_installer(const std::filesystem::path& path, std::string_view body) {
  {
    OwnedHandle writing(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (writing.get() == INVALID_HANDLE_VALUE) {
      return base::err("写入更新包失败: " + platform::system_error_text(GetLastError()));
    }
    if (!write_all(writing.get(), body) || !FlushFileBuffers(writing.get())) {
      return base::err("保存更新包失败: " + platform::system_error_text(GetLastError()));
    }
  }
  // The program loader cannot open a file that someone holds for writing, so
  // the file is held again read-only, and what it holds now must be what was
  // written: nothing can have changed it between the two handles unnoticed.
  DownloadedInstaller::FilePtr file(new DownloadedInstaller::File);
  file->held.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file->held.get() == INVALID_HANDLE_VALUE) {
    return base::err("保存更新包失败: " + platform::system_error_text(GetLastError()));
  }
  if (!holds_exactly(file->held.get(), body)) return base::err("保存更新包失败: 写入的文件被其他程序改动");
  return DownloadedInstaller(path, std::move(file));
}

}  // namespace detail

bool installs_in_place() { return true; }

base::Result<void> launch_installer_and_upgrade(DownloadedInstaller installer, const UpdaterOptions& options) {
  const std::filesystem::path& path = installer.path();
  if (auto verified = verify_signature(installer.file().held.get(), path, options.installer_signer); !verified) {
    return base::err("启动安装程序失败: " + verified.error());
  }
  std::wstring command_line = platform::quoted_command_line(
      path, {"/SILENT", "/CLOSEAPPLICATIONS", "/RESTARTAPPLICATIONS", "/NORESTART"});
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return base::err("启动安装程序失败: " + platform::system_error_text(GetLastError()));
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return base::ok();
}

}  // namespace updater
