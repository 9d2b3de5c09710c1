// The Windows recogniser (Windows.Media.Ocr), reached through the runtime's
// activation with the interfaces declared in winrt_ocr_win32.h.

#include <objbase.h>
#include <roapi.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "ocr/winrt_ocr_win32.h"

namespace ocr::winrt {

namespace {

// Serves both as the language asked for and as the name lang() reports once an engine for it was
// created.
constexpr const char* kLanguageTag = "zh-Hans-CN";
// Reported by lang() when the engine came from the user's profile languages and its own tag cannot
// be read.
constexpr const char* kUserProfileLang = "user-profile";
constexpr const char* kCreateFailed = "初始化 Windows OCR 失败（请确认系统已安装简体中文语言包）: ";

// Owns one reference to a runtime object.
template <class T>
class Ref {
 public:
  // Starts empty and can be moved but not copied, so each reference held is released exactly once.
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    // Without this test, moving an object into itself would release its reference and leave it
    // empty.
    if (this != &other) {
      reset();
      pointer_ = std::exchange(other.pointer_, nullptr);
    }
    return *this;
  }
  ~Ref() { reset(); }

  void reset() {
    // The pointer is cleared before Release runs, so anything that release sets off finds this
    // holder already empty.
    if (pointer_) std::exchange(pointer_, nullptr)->Release();
  }
  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // The slot an out-parameter fills; whatever was held is released first.
  T** put() {
    reset();
    return &pointer_;
  }
  // For calls that return their interface through an untyped pointer, such as QueryInterface; the
  // interface asked for must be the one T stands for.
  void** put_void() { return reinterpret_cast<void**>(put()); }

 private:
  T* pointer_ = nullptr;
};

// Owns one runtime string.
class String {
 public:
  String() = default;
  String(const String&) = delete;
  String& operator=(const String&) = delete;
  ~String() {
    // A null handle is the runtime's empty string and has nothing to free.
    if (handle_) WindowsDeleteString(handle_);
  }
  HSTRING get() const { return handle_; }
  // Frees the held string first, because the callee overwrites the slot without looking at it.
  HSTRING* put() {
    if (handle_) WindowsDeleteString(std::exchange(handle_, nullptr));
    return &handle_;
  }

 private:
  HSTRING handle_ = nullptr;
};

// The first conversion call only measures, the second fills. Lengths are passed explicitly, so no
// terminator is counted. Empty text returns early because the conversion call rejects a length of
// zero.
std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// The reverse of widen, with the same two calls and the same early return for a length of zero.
std::string narrow(const wchar_t* wide, size_t size) {
  if (size == 0) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(size), text.data(), length, nullptr, nullptr);
  return text;
}

// The raw buffer belongs to the string, so the text is copied out while the caller still holds the
// handle.
std::string text_of(HSTRING value) {
  UINT32 size = 0;
  const wchar_t* raw = WindowsGetStringRawBuffer(value, &size);
  return raw ? narrow(raw, size) : std::string();
}

// The runtime string gets its own copy of the characters, so the local wide text may go away on
// return.
HRESULT make_string(std::string_view utf8, String& out) {
  const std::wstring wide = widen(utf8);
  return WindowsCreateString(wide.c_str(), static_cast<UINT32>(wide.size()), out.put());
}

template <class T>
HRESULT factory_of(const Runtime& runtime, const wchar_t* class_name, const GUID& iid, Ref<T>& out) {
  // A runtime that lacks this function ends as an ordinary failure code, which callers report like
  // any other.
  if (!runtime.get_factory) return E_NOTIMPL;
  const HRESULT result = runtime.get_factory(class_name, iid, out.put_void());
  // Turns a success without an object into a failure, so a caller that sees success can use the
  // factory without testing it again.
  if (SUCCEEDED(result) && !out) return E_POINTER;
  return result;
}

// Marks the end of the recognition and wakes the waiting thread. It may be
// called on any thread of the runtime's pool, and may outlive the wait.
class CompletionSignal final : public IOcrResultCompletedHandler {
 public:
  // A manual-reset event, unset at first: once signalled it stays so, and a completion that
  // arrives before wait() is still seen. Creating it can fail, hence usable().
  CompletionSignal() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  CompletionSignal(const CompletionSignal&) = delete;
  CompletionSignal& operator=(const CompletionSignal&) = delete;

  bool usable() const { return event_ != nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // No marshalling is needed to call it from any apartment: it is agile.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, kIidOcrResultCompletedHandler) ||
        IsEqualGUID(iid, kIidAgileObject)) {
      *object = static_cast<IOcrResultCompletedHandler*>(this);
      // The pointer handed out carries a reference of its own, which the receiver releases.
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    // The destructor is private, so the object ends only here, when the last holder lets go.
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(IOcrResultOperation*, AsyncStatus status) override {
    // The status is stored before the event is set; the other way round, the woken thread could
    // still read Started.
    status_ = status;
    SetEvent(event_);
    return S_OK;
  }

  AsyncStatus wait() const {
    WaitForSingleObject(event_, INFINITE);
    return status_.load();
  }

 private:
  ~CompletionSignal() {
    if (event_) CloseHandle(event_);
  }

  HANDLE event_;
  // The first reference belongs to whoever created the object with new.
  std::atomic<ULONG> references_{1};
  std::atomic<AsyncStatus> status_{AsyncStatus::Started};
};

// Why an operation that ended did not complete.
std::string failed_operation_text(IOcrResultOperation* operation, AsyncStatus status) {
  if (status == AsyncStatus::Canceled) return "识别被取消";
  Ref<IAsyncInfo> info;
  // Stands when the operation offers no error details or reports a code that is not a failure.
  HRESULT code = E_FAIL;
  if (SUCCEEDED(operation->QueryInterface(kIidAsyncInfo, info.put_void())) && info) {
    HRESULT reported = S_OK;
    if (SUCCEEDED(info->get_ErrorCode(&reported)) && FAILED(reported)) code = reported;
  }
  return hresult_text(code);
}

// Holds the one engine and builds everything else anew for each image: writer, buffer, bitmap,
// operation and result. It overrides neither recognize_until nor set_title_characters, so a judged
// reading is a single plain reading and the character list has no effect.
class WindowsOcr final : public OcrEngine {
 public:
  WindowsOcr(Runtime runtime, std::string lang, Ref<IOcrEngine> engine)
      : runtime_(std::move(runtime)), lang_(std::move(lang)), engine_(std::move(engine)) {}

  const std::string& lang() const override { return lang_; }

  base::Result<std::string> recognize(const capture::CapturedImage& image) override {
    // A data writer over a buffer of its own.
    Ref<IInspectable> instance;
    // The result code is carried through the steps: each runs only if the ones before succeeded,
    // and the first failure is what the message below reports. The local holders release their
    // objects on every way out.
    HRESULT result = runtime_.activate ? runtime_.activate(kDataWriterClass, instance.put()) : E_NOTIMPL;
    if (SUCCEEDED(result) && !instance) result = E_POINTER;
    Ref<IDataWriter> writer;
    // Activation hands out the general interface, so the writer's own has to be asked for.
    if (SUCCEEDED(result)) result = instance->QueryInterface(kIidDataWriter, writer.put_void());
    if (SUCCEEDED(result) && !writer) result = E_NOINTERFACE;
    if (FAILED(result)) return base::err("DataWriter::new 失败: " + hresult_text(result));

    // The pixels, unchanged (the writer only reads them).
    result = writer->WriteBytes(static_cast<UINT32>(image.data.size()), const_cast<BYTE*>(image.data.data()));
    if (FAILED(result)) return base::err("WriteBytes 失败: " + hresult_text(result));

    // The written bytes as a buffer.
    Ref<IBuffer> buffer;
    // Takes the written bytes out of the writer as a buffer, the form in which the bitmap call
    // accepts pixels.
    result = writer->DetachBuffer(buffer.put());
    if (SUCCEEDED(result) && !buffer) result = E_POINTER;
    if (FAILED(result)) return base::err("DetachBuffer 失败: " + hresult_text(result));

    // A bitmap copied from the buffer, 4 bytes a pixel in blue, green, red
    // order. The screen copy's fourth byte is 0, not an alpha: the bitmap
    // ignores it (a premultiplied one would be wholly transparent).
    Ref<ISoftwareBitmapStatics> bitmaps;
    result = factory_of(runtime_, kSoftwareBitmapClass, kIidSoftwareBitmapStatics, bitmaps);
    Ref<ISoftwareBitmap> bitmap;
    if (SUCCEEDED(result)) {
      result = bitmaps->CreateCopyWithAlphaFromBuffer(buffer.get(), kPixelFormatBgra8, image.width, image.height,
                                                      kBitmapAlphaIgnore, bitmap.put());
    }
    if (SUCCEEDED(result) && !bitmap) result = E_POINTER;
    if (FAILED(result)) return base::err("CreateCopyWithAlphaFromBuffer 失败: " + hresult_text(result));

    // Start the recognition.
    Ref<IOcrResultOperation> operation;
    // Returns before the reading is done. The bitmap is held by a local until this function ends,
    // and so outlasts the wait below.
    result = engine_->RecognizeAsync(bitmap.get(), operation.put());
    if (SUCCEEDED(result) && !operation) result = E_POINTER;
    if (FAILED(result)) return base::err("RecognizeAsync 启动失败: " + hresult_text(result));

    // Blocks until the recogniser is done, however long it takes.
    auto* signal = new CompletionSignal();
    if (!signal->usable()) {
      // Read before anything else is called, since later calls may overwrite the thread's last
      // error.
      const DWORD error = GetLastError();
      signal->Release();
      return base::err("RecognizeAsync 等待失败: " + hresult_text(HRESULT_FROM_WIN32(error)));
    }
    // An operation that has already finished calls the handler at once; the event then stays set
    // and the wait returns immediately.
    result = operation->put_Completed(signal);
    AsyncStatus status = AsyncStatus::Error;
    // Waits only if the handler was registered. Otherwise nothing would ever set the event and the
    // thread would hang.
    if (SUCCEEDED(result)) status = signal->wait();
    // Gives up this function's reference only. If the operation still holds one, the signal lives
    // on until that is released too.
    signal->Release();
    if (FAILED(result)) return base::err("RecognizeAsync 等待失败: " + hresult_text(result));
    // Results may be fetched only from a completed operation; a cancelled or failed one is
    // explained by its own error code.
    if (status != AsyncStatus::Completed) {
      return base::err("RecognizeAsync 等待失败: " + failed_operation_text(operation.get(), status));
    }
    Ref<IOcrResult> recognised;
    result = operation->GetResults(recognised.put());
    if (FAILED(result)) return base::err("RecognizeAsync 等待失败: " + hresult_text(result));

    // The recognised text.
    if (!recognised) return base::err("读取 OCR 文本失败: " + hresult_text(E_POINTER));
    String text;
    result = recognised->get_Text(text.put());
    if (FAILED(result)) return base::err("读取 OCR 文本失败: " + hresult_text(result));
    return tidy_recognized_text(text_of(text.get()));
  }

 private:
  // Kept for the engine's whole life, because each recognition activates a writer and fetches the
  // bitmap factory through it.
  Runtime runtime_;
  std::string lang_;
  Ref<IOcrEngine> engine_;
};

// The language's tag, or nothing when it cannot be read (or is empty).
std::optional<std::string> language_tag(IOcrEngine* engine) {
  Ref<ILanguage> language;
  if (FAILED(engine->get_RecognizerLanguage(language.put())) || !language) return std::nullopt;
  String tag;
  if (FAILED(language->get_LanguageTag(tag.put()))) return std::nullopt;
  std::string text = text_of(tag.get());
  // An empty tag counts as unreadable, so the caller puts its substitute name in place.
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

// Gives the system's description followed by the code, as in "description (0x80004003)" for
// E_POINTER, or "HRESULT 0x80004003" when there is no description.
std::string hresult_text(HRESULT code) {
  char hex[16];
  // The code is a signed number; going through uint32_t keeps it at eight hex digits. With "0x"
  // and the terminator that makes 11 of the 16 characters.
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(code)));
  wchar_t* buffer = nullptr;
  // The system allocates the message buffer itself, which is why the address of the pointer is
  // passed and LocalFree follows. Ignoring inserts matters because no arguments are supplied for
  // placeholders in the message.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring wide = length ? std::wstring(buffer, length) : std::wstring();
  if (buffer) LocalFree(buffer);
  // System messages tend to end in a full stop and a line break; both go, the Chinese full stop
  // included, so that the code can follow on the same line.
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' || wide.back() == L'.' ||
                           wide.back() == L'\x3002')) {
    wide.pop_back();
  }
  std::string description = narrow(wide.data(), wide.size());
  // The one code the start meets where the runtime has no recogniser, and
  // for which some systems carry no text.
  if (description.empty() && code == REGDB_E_CLASSNOTREG) description = "Windows 运行时类未注册";
  if (description.empty()) return std::string("HRESULT ") + hex;
  return description + " (" + hex + ")";
}

// Ties the two entry points to the real platform. Each builds a runtime string for the class name,
// makes its call and frees the string, whether or not the call succeeded.
Runtime system_runtime() {
  Runtime runtime;
  runtime.get_factory = [](const wchar_t* class_name, const GUID& iid, void** factory) -> HRESULT {
    HSTRING name = nullptr;
    HRESULT result = WindowsCreateString(class_name, static_cast<UINT32>(wcslen(class_name)), &name);
    if (SUCCEEDED(result)) result = RoGetActivationFactory(name, iid, factory);
    if (name) WindowsDeleteString(name);
    return result;
  };
  runtime.activate = [](const wchar_t* class_name, IInspectable** instance) -> HRESULT {
    HSTRING name = nullptr;
    HRESULT result = WindowsCreateString(class_name, static_cast<UINT32>(wcslen(class_name)), &name);
    if (SUCCEEDED(result)) result = RoActivateInstance(name, instance);
    if (name) WindowsDeleteString(name);
    return result;
  };
  return runtime;
}

// Tries simplified Chinese, then the user's profile languages. Only a missing engine factory or a
// failure of the second attempt is reported; the apartment has to be entered before either, since
// activation depends on it.
base::Result<std::unique_ptr<OcrEngine>> create_windows_ocr(Runtime runtime) {
  // The worker's thread stays in the multithreaded apartment for good; a
  // thread already in one keeps it.
  (void)CoInitializeEx(nullptr, COINIT_MULTITHREADED);

  Ref<IOcrEngineStatics> engines;
  const HRESULT statics = factory_of(runtime, kOcrEngineClass, kIidOcrEngineStatics, engines);
  if (FAILED(statics)) return base::err(kCreateFailed + hresult_text(statics));

  // Simplified Chinese first.
  Ref<ILanguageFactory> languages;
  Ref<ILanguage> chinese;
  String tag;
  // A failure anywhere in this chain is not an error: it only leads on to the profile languages.
  if (SUCCEEDED(factory_of(runtime, kLanguageClass, kIidLanguageFactory, languages)) &&
      SUCCEEDED(make_string(kLanguageTag, tag)) && SUCCEEDED(languages->CreateLanguage(tag.get(), chinese.put())) &&
      chinese) {
    Ref<IOcrEngine> engine;
    // For a language that is not installed the call can succeed and give no engine, so both are
    // tested.
    if (SUCCEEDED(engines->TryCreateFromLanguage(chinese.get(), engine.put())) && engine) {
      // The runtime is moved away here, which is fine only because this path returns; the fallback
      // below still needs it.
      return std::unique_ptr<OcrEngine>(std::make_unique<WindowsOcr>(std::move(runtime), kLanguageTag, std::move(engine)));
    }
  }

  // Then whatever the user's profile languages give.
  Ref<IOcrEngine> engine;
  const HRESULT profile = engines->TryCreateFromUserProfileLanguages(engine.put());
  if (FAILED(profile)) return base::err(kCreateFailed + hresult_text(profile));
  // Success without an engine means that none of the profile languages can be recognised, so there
  // is no failure code to describe.
  if (!engine) return base::err(std::string(kCreateFailed) + "系统没有可用的 OCR 识别语言（用户语言列表中没有一种可识别）");
  // The tag is read in a statement of its own because the engine is moved away in the next one.
  std::string lang = language_tag(engine.get()).value_or(kUserProfileLang);
  return std::unique_ptr<OcrEngine>(std::make_unique<WindowsOcr>(std::move(runtime), std::move(lang), std::move(engine)));
}

}  // namespace ocr::winrt

namespace ocr {

base::Result<std::unique_ptr<OcrEngine>> create_engine() { return winrt::create_windows_ocr(winrt::system_runtime()); }

}  // namespace ocr
