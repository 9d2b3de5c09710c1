// A stand-in WebView2Loader.dll for the tests. The environment variable
// VORLINK_STANDIN_WEBVIEW2 picks what CreateCoreWebView2EnvironmentWithOptions does:
//   refuse            returns HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) (no runtime installed)
//   deny-folder       answers E_ACCESSDENIED later (user-data folder not usable)
//   folder-in-use     answers HRESULT_FROM_WIN32(ERROR_INVALID_STATE) later (folder taken
//                     by an environment of other options)
//   no-environment    answers S_OK later without an environment
//   controller-fails  gives an environment whose controllers fail (E_ABORT)
//   works             gives working objects that record each call
// "Later" is a thread timer: the answer comes only while the caller runs its messages.
// In the mode works, every call is appended as a UTF-8 line to the file named by
// VORLINK_STANDIN_WEBVIEW2_LOG: "view N <what>", N counting controllers from 1.
// Built with VORLINK_STANDIN_NO_EXPORT, the library exports nothing at all.

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

#include "app/webview2_win32.h"
#include "platform/wide_text_win32.h"

using namespace app::webview2;

namespace {

// Unset, empty and too long all give an empty string. When the value fits, the API returns its
// length without the terminator, otherwise the buffer size it needs: 1023 characters return 1023
// and are taken, 1024 return 1025 and are refused.
std::wstring env(const wchar_t* name) {
  wchar_t value[1024] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

// Opens and closes the file for each line, so a line can be read from the file as soon as the
// recorded call has returned. Binary mode keeps the line end a bare "\n". With no log path, or a
// file that won't open, the line is dropped and the caller goes on.
void record(const std::string& line) {
  const std::wstring path = env(L"VORLINK_STANDIN_WEBVIEW2_LOG");
  if (path.empty()) return;
  if (FILE* file = _wfopen(path.c_str(), L"ab")) {
    std::fputs((line + "\n").c_str(), file);
    std::fclose(file);
  }
}

// A null pointer is logged as "(null)", which keeps it apart from an empty string.
std::string text(LPCWSTR wide) { return wide ? platform::narrow(wide) : std::string("(null)"); }

// Runs `work` once on this thread's next message round.
void later(std::function<void()> work) {
  // The tables are static because a timer callback is a plain function pointer: the lambda below
  // can't capture anything and finds its work by the timer id. They have no lock, so calls belong
  // on one thread, and at most 64 answers can wait at once.
  static std::function<void()>* pending[64] = {};
  static UINT_PTR timers[64] = {};
  for (int slot = 0; slot < 64; ++slot) {
    if (pending[slot]) continue;
    pending[slot] = new std::function<void()>(std::move(work));
    // Without a window, SetTimer picks the id itself and the callback runs when this thread
    // dispatches the timer message. The work therefore never runs inside the call that asked for
    // it.
    timers[slot] = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
      for (int i = 0; i < 64; ++i) {
        if (timers[i] == id && pending[i]) {
          // Window timers repeat until killed. Killing it first keeps the work from being entered
          // again if it runs a message loop of its own.
          KillTimer(nullptr, id);
          std::function<void()>* run = pending[i];
          // The slot is freed before the work runs, so the work may itself call later() and take
          // the same slot. `run` keeps the function alive until it has returned.
          pending[i] = nullptr;
          timers[i] = 0;
          (*run)();
          delete run;
          return;
        }
      }
    });
    return;
  }
}

// Reference counting shared by the COM objects below. A new object starts at one, and that
// reference belongs to whoever called new; the Release that reaches zero deletes the object
// through the virtual destructor. QueryInterface is left to each class, which knows its own
// interface ids.
template <class... Interfaces>
class Object : public Interfaces... {
 public:
  virtual ~Object() = default;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local because references_ is gone once the object has deleted itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  std::atomic<ULONG> references_{1};
};

// Each event takes two methods of the interface. Both answer E_NOTIMPL and leave the token
// unwritten, so a host that subscribes gets a failure and no event ever fires.
#define UNUSED_EVENT(name)                                                                       \
  HRESULT STDMETHODCALLTYPE add_##name(void*, EventRegistrationToken*) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE remove_##name(EventRegistrationToken) override { return E_NOTIMPL; }

// Holds only the view number and no pointer to its view, so it may outlive the view. Of the
// properties, only the dev-tools switch does anything.
class Settings final : public Object<ICoreWebView2Settings> {
 public:
  explicit Settings(int view) : view_(view) {}
  // The same rule holds in each class here: a match is handed out with a reference added for the
  // caller, a miss clears *out and gives E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidSettings)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) override { return E_NOTIMPL; }
  // BOOL is an int, so any nonzero value is logged as 1, as in "view 1 devtools 1".
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) override {
    record("view " + std::to_string(view_) + " devtools " + std::to_string(enabled ? 1 : 0));
    return S_OK;
  }

 private:
  int view_;
};

// Logs what it is told to load or run and does neither. Its number is that of the controller that
// made it.
class WebView final : public Object<ICoreWebView2> {
 public:
  explicit WebView(int view) : view_(view) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidWebView)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Makes a new object on each call. Its first reference goes straight to the caller, so there is
  // no AddRef here, and a caller that doesn't release it leaks it.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    *settings = new Settings(view_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
  // Success here means only that the call was logged; no completion event follows.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    record("view " + std::to_string(view_) + " navigate " + text(uri));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
  UNUSED_EVENT(NavigationStarting)
  UNUSED_EVENT(ContentLoading)
  UNUSED_EVENT(SourceChanged)
  UNUSED_EVENT(HistoryChanged)
  UNUSED_EVENT(NavigationCompleted)
  UNUSED_EVENT(FrameNavigationStarting)
  UNUSED_EVENT(FrameNavigationCompleted)
  UNUSED_EVENT(ScriptDialogOpening)
  UNUSED_EVENT(PermissionRequested)
  UNUSED_EVENT(ProcessFailed)
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR, void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override { return E_NOTIMPL; }
  // The script is logged during the call, while the result comes from a later message round. That
  // result is the JSON text null, as for a script without a value. Without a handler the call is
  // only logged.
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    record("view " + std::to_string(view_) + " script " + text(script));
    if (handler) {
      // The caller may drop its own reference as soon as this call returns, so the handler is held
      // until it has been invoked.
      handler->AddRef();
      later([handler] {
        handler->Invoke(S_OK, L"null");
        handler->Release();
      });
    }
    return S_OK;
  }

 private:
  int view_;
};

// Owns one reference to its view from construction to destruction. A caller that fetched the view
// holds a reference of its own, so the view can outlive the controller.
class Controller final : public Object<ICoreWebView2Controller2> {
 public:
  explicit Controller(int view) : view_(view), web_view_(new WebView(view)) {}
  ~Controller() override { web_view_->Release(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // The second controller interface extends the first, so one pointer serves all three ids.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidController) || IsEqualIID(iid, kIidController2)) {
      *out = static_cast<ICoreWebView2Controller2*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    say("visible " + std::to_string(visible ? 1 : 0));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
  // Logs the edges, not a size: "view 1 bounds 10 20 110 220" is an area 100 wide and 200 high.
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT b) override {
    say("bounds " + std::to_string(b.left) + " " + std::to_string(b.top) + " " + std::to_string(b.right) + " " +
        std::to_string(b.bottom));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
  UNUSED_EVENT(ZoomFactorChanged)
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) override {
    say("focus " + std::to_string(static_cast<int>(reason)));
    return S_OK;
  }
  UNUSED_EVENT(MoveFocusRequested)
  UNUSED_EVENT(GotFocus)
  UNUSED_EVENT(LostFocus)
  UNUSED_EVENT(AcceleratorKeyPressed)
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return E_NOTIMPL; }
  // Destroys nothing: the object lives until its last Release, and calls made after this one are
  // still logged, below the "close" line.
  HRESULT STDMETHODCALLTYPE Close() override {
    say("close");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    web_view_->AddRef();
    *view = web_view_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color*) override { return E_NOTIMPL; }
  // Alpha comes last in the line: "background 0 0 0 0" is fully transparent.
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color c) override {
    say("background " + std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " +
        std::to_string(c.a));
    return S_OK;
  }

 private:
  void say(const std::string& what) { record("view " + std::to_string(view_) + " " + what); }
  int view_;
  WebView* web_view_;
};

// Counts the controllers asked of it. The count belongs to the object, so a second environment
// starts again at view 1.
class Environment final : public Object<ICoreWebView2Environment> {
 public:
  explicit Environment(bool controllers_work) : controllers_work_(controllers_work) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidEnvironment)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    // The number is taken at the request, not at the answer, so a controller that is going to fail
    // uses one up too and leaves its "parent" line in the log.
    const int view = ++views_;
    record("view " + std::to_string(view) + " parent " + (IsWindow(parent) ? "window" : "none"));
    handler->AddRef();
    // Copied because the host may release this environment before the timer fires; the lambda must
    // not touch `this`.
    const bool works = controllers_work_;
    later([handler, view, works] {
      if (works) {
        auto* controller = new Controller(view);
        handler->Invoke(S_OK, controller);
        // Gives back the reference from new. A handler that wants the controller has to add its
        // own during Invoke, or the controller is deleted here.
        controller->Release();
      } else {
        handler->Invoke(E_ABORT, nullptr);
      }
      handler->Release();
    });
    return S_OK;
  }

 private:
  bool controllers_work_;
  int views_ = 0;
};

// Takes over the caller's reference to `environment`, which is null when there is none to give,
// and releases it after the answer. The attribute is there because the only calls stand in the
// block that VORLINK_STANDIN_NO_EXPORT leaves out.
[[maybe_unused]] void answer_later(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler, HRESULT result,
                  Environment* environment) {
  handler->AddRef();
  later([handler, result, environment] {
    handler->Invoke(result, environment);
    if (environment) environment->Release();
    handler->Release();
  });
}

}  // namespace

#ifndef VORLINK_STANDIN_NO_EXPORT
// A host can see failure in two places. "refuse" and an unknown or unset mode fail through the
// return value and never call the handler; the other modes return S_OK and answer through the
// handler. The folder is logged before the mode is looked at, so each call leaves an "environment"
// line if a log is set.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR user_data_folder, IUnknown*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  const std::wstring mode = env(L"VORLINK_STANDIN_WEBVIEW2");
  record("environment " + text(user_data_folder));
  if (mode == L"refuse") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (mode == L"deny-folder") {
    answer_later(handler, E_ACCESSDENIED, nullptr);
  } else if (mode == L"folder-in-use") {
    answer_later(handler, HRESULT_FROM_WIN32(ERROR_INVALID_STATE), nullptr);
  } else if (mode == L"no-environment") {
    // Success with a null pointer: a host that checks only the HRESULT would go on to use null.
    answer_later(handler, S_OK, nullptr);
  } else if (mode == L"controller-fails" || mode == L"works") {
    answer_later(handler, S_OK, new Environment(mode == L"works"));
  } else {
    return E_INVALIDARG;
  }
  return S_OK;
}
#endif
