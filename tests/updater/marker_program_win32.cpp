// Stands in for an installer in the launch tests: when started it leaves
// "{its own path}.ran" holding its command line, then ends.
#include <windows.h>

int main() {
  wchar_t self[MAX_PATH + 8];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  lstrcatW(self, L".ran");
  HANDLE marker = CreateFileW(self, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return 2;
  const wchar_t* line = GetCommandLineW();
  DWORD written = 0;
  WriteFile(marker, line, static_cast<DWORD>(lstrlenW(line) * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(marker);
  return 0;
}
