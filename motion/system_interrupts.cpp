// The interrupt handling for Linux and for Windows: a handler that sets the
// stop request, and ends the process at the second interrupt.
#include "system_interrupts.h"

#include <atomic>

#include "stop_request.h"

namespace {
std::atomic<bool> handled{false};
}  // namespace

void stop_handled() noexcept { handled.store(true); }

#if defined(_WIN32)

#include <windows.h>

namespace {

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: break;
    default: return FALSE;
  }
  if (stop_requested()) {
    ::TerminateProcess(::GetCurrentProcess(), 0xC000013AU);
  }
  request_stop();
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    // Windows ends the process when this returns: let the walk finish.
    for (int waited = 0; waited < close_wait_ms && !handled.load(); waited += 10) {
      ::Sleep(10);
    }
  }
  return TRUE;
}

}  // namespace

void catch_interrupts() { ::SetConsoleCtrlHandler(on_console_event, TRUE); }

#else

#include <csignal>

namespace {

void on_interrupt(int number) {
  if (stop_requested()) {
    std::signal(number, SIG_DFL);
    std::raise(number);
    return;
  }
  request_stop();
}

}  // namespace

void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read of the console returns at the interrupt
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(number, &action, nullptr);
  }
}

#endif
