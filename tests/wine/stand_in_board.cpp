// A stand-in for the board maker's library in the Wine tests, installed
// where the real one would be. It drives nothing: it appends one line to
// stand-in-board-calls.txt beside itself when a process loads it and at
// every call of its four functions, so that a test can tell whether a run
// reached it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "digital_output_library.h"

namespace {

HMODULE this_library = nullptr;

void record(const std::string& line) {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(this_library, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) {
    return;
  }
  std::wstring file(path, length);
  file.erase(file.find_last_of(L"\\/") + 1);
  file += L"stand-in-board-calls.txt";
  const HANDLE handle =
      ::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return;
  }
  const std::string text = line + "\n";
  DWORD written = 0;
  ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(handle);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    this_library = instance;
    record("loaded");
  }
  return TRUE;
}

extern "C" {

DIO_API int DIO_CALL cbDeclareRevision(float*) {
  record("cbDeclareRevision");
  return 0;
}

DIO_API int DIO_CALL cbErrHandling(int, int) {
  record("cbErrHandling");
  return 0;
}

DIO_API int DIO_CALL cbDConfigPort(int board, int port, int direction) {
  record("cbDConfigPort " + std::to_string(board) + " " + std::to_string(port) + " " +
         std::to_string(direction));
  return 0;
}

DIO_API int DIO_CALL cbDBitOut(int board, int port, int bit, int level) {
  record("cbDBitOut " + std::to_string(board) + " " + std::to_string(port) + " " +
         std::to_string(bit) + " " + std::to_string(level));
  return 0;
}

}  // extern "C"
