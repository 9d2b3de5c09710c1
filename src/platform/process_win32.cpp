#include <windows.h>

#include <memory>
#include <thread>

#include "platform/process.h"
#include "platform/process_win32.h"
#include "platform/wide_text_win32.h"

namespace platform {

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::string read_all(HANDLE pipe) {
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

struct Pipe {
  OwnedHandle read;
  OwnedHandle write;  // inherited by the child
};

bool make_pipe(Pipe& pipe) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inheritable, 0)) return false;
  pipe.read.reset(read);
  pipe.write.reset(write);
  return SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0) != 0;
}

OwnedHandle open_null_input() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return OwnedHandle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Only the three standard handles reach the child, not every inheritable
// handle that other threads hold at that moment.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    ready_ = InitializeProcThreadAttributeList(list_, 1, 0, &size) &&
             UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr);
  }
  ~InheritedHandles() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return ready_ ? list_ : nullptr; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  bool ready_ = false;
};

// A job that ends every process in it when it is ended or its handle closes;
// null when the system gives none (the program alone is ended then).
OwnedHandle make_kill_on_close_job() {
  OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) job.reset();
  return job;
}

constexpr DWORD kEndedExitCode = 1;

// The limit as a wait time; INFINITE for none.
DWORD wait_time(std::chrono::milliseconds limit) {
  if (limit == std::chrono::milliseconds::max()) return INFINITE;
  if (limit.count() <= 0) return 0;
  return limit.count() >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(limit.count());
}

}  // namespace

std::wstring quoted_command_line(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::wstring line;
  append_quoted(line, program.wstring());
  for (const auto& argument : arguments) {
    line += L' ';
    append_quoted(line, widen(argument));
  }
  return line;
}

std::filesystem::path system_program(std::string_view relative) {
  std::wstring folder(MAX_PATH, L'\0');
  UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (length >= folder.size()) {
    folder.resize(length);
    length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  folder.resize(length);
  return std::filesystem::path(folder) / std::filesystem::path(widen(relative));
}

base::Result<BoundedRun> run_hidden_within(const std::filesystem::path& program,
                                           const std::vector<std::string>& arguments,
                                           std::chrono::milliseconds limit) {
  const std::string failed = "启动 " + narrow(program.filename().wstring()) + " 失败: ";
  Pipe out;
  Pipe err;
  OwnedHandle input = open_null_input();
  if (!make_pipe(out) || !make_pipe(err) || input.get() == INVALID_HANDLE_VALUE) {
    return base::err(failed + system_error_text(GetLastError()));
  }
  InheritedHandles inherited({input.get(), out.write.get(), err.write.get()});

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = out.write.get();
  startup.StartupInfo.hStdError = err.write.get();
  startup.lpAttributeList = inherited.list();
  // Started suspended so that it is in the job before it can start anything.
  DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
  if (startup.lpAttributeList) flags |= EXTENDED_STARTUPINFO_PRESENT;

  std::wstring command_line = quoted_command_line(program, arguments);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &startup.StartupInfo, &started)) {
    return base::err(failed + system_error_text(GetLastError()));
  }
  OwnedHandle process(started.hProcess);
  OwnedHandle job = make_kill_on_close_job();
  if (job && !AssignProcessToJobObject(job.get(), process.get())) job.reset();
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  // Our copies of the write ends must go, or the reads below never see the end.
  out.write.reset();
  err.write.reset();
  input.reset();

  BoundedRun run;
  std::thread output_reader([&] { run.output.standard_output = read_all(out.read.get()); });
  std::thread error_reader([&] { run.output.standard_error = read_all(err.read.get()); });
  if (WaitForSingleObject(process.get(), wait_time(limit)) == WAIT_TIMEOUT) {
    run.timed_out = true;
    // Ending the job ends what the program started too, which may hold the pipes open.
    if (!job || !TerminateJobObject(job.get(), kEndedExitCode)) TerminateProcess(process.get(), kEndedExitCode);
    WaitForSingleObject(process.get(), INFINITE);
  }
  job.reset();
  output_reader.join();
  error_reader.join();
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  run.output.exit_code = static_cast<int>(code);
  return run;
}

base::Result<ProcessOutput> run_hidden(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  auto run = run_hidden_within(program, arguments, std::chrono::milliseconds::max());
  if (!run.ok()) return base::err(run.error());
  return std::move(run->output);
}

}  // namespace platform
