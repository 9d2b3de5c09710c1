// The Windows recogniser's steps over stand-in runtime objects (each step's
// failure, what the platform is handed, every object released), and the
// system's own runtime, which under Wine has no recogniser.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "ocr/winrt_ocr_win32.h"

namespace ocr::winrt {
namespace {

constexpr GUID kIidInspectable = {0xaf86e2e0, 0xb12d, 0x4c6a, {0x9c, 0x5a, 0xd7, 0xaa, 0x65, 0x10, 0x1e, 0x90}};
// Runtime error codes the cross compiler's headers do not name.
// Windows.Graphics.Imaging.BitmapAlphaMode.
constexpr int32_t kPremultiplied = 0;
constexpr int32_t kStraight = 1;
constexpr int32_t kIgnore = 2;
// The literal does not fit a signed 32-bit value, so it needs the cast to become a negative
// HRESULT. The sign is what FAILED tests.
constexpr HRESULT kIllegalMethodCall = static_cast<HRESULT>(0x8000000E);
constexpr HRESULT kIllegalDelegateAssignment = static_cast<HRESULT>(0x80000018);

// Creation failures are compared as this prefix followed by a reason, so a change of wording in
// the recogniser must be matched here.
constexpr const char* kCreateText = "初始化 Windows OCR 失败（请确认系统已安装简体中文语言包）: ";

// Stand-in objects alive now, of every kind.
std::atomic<int> g_live{0};

// Threads on which stand-in operations complete, joined by each test.
std::mutex g_threads_mutex;
// Guarded by g_threads_mutex: FakeOperation::put_Completed adds to it and join_completion_threads
// empties it.
std::vector<std::thread> g_threads;

// Completion threads hold references to an operation and its handler until their last statements,
// so g_live is settled only after this returns. The list is swapped out under the lock and joined
// outside it, so that no thread being waited for can be blocked on the mutex. Calling it again
// with no new threads does nothing.
void join_completion_threads() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(g_threads_mutex);
    threads.swap(g_threads);
  }
  for (auto& thread : threads) thread.join();
}

HSTRING make_hstring(const std::wstring& text) {
  HSTRING handle = nullptr;
  WindowsCreateString(text.c_str(), static_cast<UINT32>(text.size()), &handle);
  return handle;
}

// Only borrows the handle and copies its characters. Using the reported size rather than a
// terminator keeps any embedded null characters.
std::wstring read_hstring(HSTRING handle) {
  UINT32 size = 0;
  const wchar_t* raw = WindowsGetStringRawBuffer(handle, &size);
  return raw ? std::wstring(raw, size) : std::wstring();
}

// Reference counting and the inspectable part of one stand-in. QueryInterface
// answers for IUnknown, IInspectable, `Primary` and, when given, `Second`.
struct NoSecond {};

template <class Primary, class Second = NoSecond>
class Object : public Primary, public Second {
 public:
  explicit Object(const GUID& iid, const GUID& second_iid = GUID{}) : iid_(iid), second_iid_(second_iid) { ++g_live; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  // Must be virtual: Release deletes through Object, while the derived classes have strings,
  // buffers and a handler reference to give up.
  virtual ~Object() { --g_live; }

  // Each interface has its own base subobject, so the pointer handed out must be cast to the base
  // that was asked for. IUnknown and IInspectable both go through Primary, which gives one object
  // the same identity pointer each time.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, kIidInspectable) || IsEqualGUID(iid, iid_)) {
      *object = static_cast<Primary*>(this);
    } else if constexpr (!std::is_same_v<Second, NoSecond>) {
      // Compiled only when there is a real second interface. Otherwise second_iid_ is the zero
      // default and must not take part in the matching.
      if (!IsEqualGUID(iid, second_iid_)) return no_interface(object);
      *object = static_cast<Second*>(this);
    } else {
      return no_interface(object);
    }
    // The pointer handed out carries a reference of its own, which the caller must release.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because references_ no longer exists once the object has
    // deleted itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
    *level = BaseTrust;
    return S_OK;
  }

 private:
  // COM callers expect a null pointer along with E_NOINTERFACE, so the out parameter is cleared
  // rather than left as it was.
  static HRESULT no_interface(void** object) {
    *object = nullptr;
    return E_NOINTERFACE;
  }

  GUID iid_;
  GUID second_iid_;
  std::atomic<ULONG> references_{1};
};

// Inline calls the handler before put_Completed returns, so the waiting side must cope with a
// signal that comes before it starts to wait. OtherThread calls it from a new thread, and Never
// stores the handler without calling it.
enum class Completion { Inline, OtherThread, Never };

// The steps a stand-in can be told to fail.
enum class Step {
  // Creation.
  EngineFactory,       // the recogniser class's statics
  // Fails reaching the class at all, whereas CreateLanguage fails the call on a factory already
  // obtained. The two are separate so that both ways into the fallback can be tested.
  LanguageFactory,     // the language class's factory
  CreateLanguage,
  FromLanguage,        // TryCreateFromLanguage
  FromProfile,         // TryCreateFromUserProfileLanguages
  RecognizerLanguage,  // the engine's language
  LanguageTag,
  // Recognition.
  ActivateWriter,
  WriteBytes,
  DetachBuffer,
  BitmapFactory,  // the software bitmap class's statics
  CreateBitmap,
  RecognizeAsync,
  // When this fails the handler is neither stored nor called, so no completion will ever arrive
  // for that operation.
  PutCompleted,
  Recognition,  // the operation ends in error with the step's code
  GetResults,
  GetText,
};

// What every stand-in does, and what they were handed.
struct Script {
  // Which steps fail with which HRESULT; every other step succeeds.
  std::map<Step, HRESULT> failing;
  // A step missing from the map answers S_OK, so a fresh Script describes a runtime in which
  // everything works.
  HRESULT outcome(Step step) const {
    const auto it = failing.find(step);
    return it == failing.end() ? S_OK : it->second;
  }

  // Creation.
  bool from_language_gives_engine = true;
  // False makes the call succeed with a null engine, which is a different case from a failing
  // Step::FromProfile.
  bool from_profile_gives_engine = true;
  // FakeEngine reports this tag however it was created, even for an engine made for Chinese. A
  // lang() of "zh-Hans-CN" can therefore not have come from the recogniser's own language.
  std::wstring profile_tag = L"en-US";
  // Recognition.
  bool writer_has_interface = true;
  Completion completion = Completion::OtherThread;
  // Ends the operation as Canceled, unless Step::Recognition is set to fail, which takes
  // precedence in end_status.
  bool cancelled = false;
  std::wstring text = L"第一行\r\n第二行";

  // Seen.
  std::vector<std::wstring> languages_created;
  // Filled before the scripted outcome is applied, so it shows attempts, including those that gave
  // no engine.
  std::vector<std::wstring> engines_asked_for;
  int profile_calls = 0;
  // Lives in the script rather than in the writer, so bytes that were written but not detached
  // stay here after the writer is gone.
  std::vector<uint8_t> written;
  std::vector<uint8_t> bitmap_bytes;
  int32_t bitmap_format = 0;
  int32_t bitmap_width = 0;
  int32_t bitmap_height = 0;
  // The starting -1 is none of the three alpha modes, so opaque() answers false if no bitmap was
  // ever asked for.
  int32_t bitmap_alpha = -1;  // the BitmapAlphaMode asked for
  // This pointer and the next are kept for comparison only. They hold no reference, and the bitmap
  // may already be destroyed when a test looks at them, so they must not be dereferenced.
  ISoftwareBitmap* bitmap_made = nullptr;
  ISoftwareBitmap* bitmap_recognised = nullptr;
};

// A stand-in driven by the script: each scripted step answers its failure, or
// does its work and succeeds.
template <class Primary, class Second = NoSecond>
class Scripted : public Object<Primary, Second> {
 public:
  explicit Scripted(Script& script, const GUID& iid, const GUID& second_iid = GUID{})
      : Object<Primary, Second>(iid, second_iid), script_(script) {}

 protected:
  // On a scripted failure the work is skipped entirely, so out parameters keep their earlier value
  // and nothing is created that would need a release.
  template <class Work>
  HRESULT step(Step which, Work&& work) {
    if (const HRESULT failure = script_.outcome(which); FAILED(failure)) return failure;
    work();
    return S_OK;
  }

  Script& script_;
};

class FakeLanguage final : public Scripted<ILanguage> {
 public:
  FakeLanguage(Script& script, std::wstring tag) : Scripted(script, kIidLanguage), tag_(std::move(tag)) {}
  const std::wstring& tag() const { return tag_; }
  HRESULT STDMETHODCALLTYPE get_LanguageTag(HSTRING* value) override {
    return step(Step::LanguageTag, [&] { *value = make_hstring(tag_); });
  }
  HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NativeName(HSTRING*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Script(HSTRING*) override { return E_NOTIMPL; }

 private:
  std::wstring tag_;
};

class FakeLanguageFactory final : public Scripted<ILanguageFactory> {
 public:
  explicit FakeLanguageFactory(Script& script) : Scripted(script, kIidLanguageFactory) {}
  HRESULT STDMETHODCALLTYPE CreateLanguage(HSTRING tag, ILanguage** result) override {
    // Recorded before the step runs, so a failing CreateLanguage still leaves a trace of the tag
    // requested.
    script_.languages_created.push_back(read_hstring(tag));
    return step(Step::CreateLanguage, [&] { *result = new FakeLanguage(script_, read_hstring(tag)); });
  }
};

class FakeResult final : public Scripted<IOcrResult> {
 public:
  explicit FakeResult(Script& script) : Scripted(script, kIidOcrResult) {}
  HRESULT STDMETHODCALLTYPE get_Lines(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TextAngle(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Text(HSTRING* value) override {
    return step(Step::GetText, [&] {
      *value = script_.text.empty() ? nullptr : make_hstring(script_.text);  // the empty string is null
    });
  }
};

// The running recognition: an operation that also answers as IAsyncInfo.
class FakeOperation final : public Scripted<IOcrResultOperation, IAsyncInfo> {
 public:
  explicit FakeOperation(Script& script) : Scripted(script, kIidOcrResultOperation, kIidAsyncInfo) {}
  // Gives back the reference taken in put_Completed. The handler is null if that call never
  // happened or was told to fail.
  ~FakeOperation() override {
    if (handler_) handler_->Release();
  }

  HRESULT STDMETHODCALLTYPE put_Completed(IOcrResultCompletedHandler* handler) override {
    return step(Step::PutCompleted, [&] {
      // The operation keeps the handler beyond this call, so it takes its own reference, as COM
      // requires of a stored pointer.
      handler->AddRef();
      handler_ = handler;
      // Worked out here and captured by value, so the thread's own code does not have to read the
      // script for it.
      const AsyncStatus status = end_status();
      if (script_.completion == Completion::Inline) {
        handler->Invoke(this, status);
      } else if (script_.completion == Completion::OtherThread) {
        // The thread takes a reference to both the operation and the handler. The recognising side
        // may drop its own as soon as it is signalled, while Invoke is still running on this
        // thread.
        AddRef();
        handler->AddRef();
        std::lock_guard lock(g_threads_mutex);
        g_threads.emplace_back([this, handler, status] {
          handler->Invoke(this, status);
          handler->Release();
          // This may be the last reference and destroy the operation on the completion thread, so
          // nothing after it may touch a member.
          Release();
        });
      }
    });
  }
  HRESULT STDMETHODCALLTYPE get_Completed(IOcrResultCompletedHandler**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetResults(IOcrResult** results) override {
    return step(Step::GetResults, [&] { *results = new FakeResult(script_); });
  }

  HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) override {
    *id = 1;
    return S_OK;
  }
  // Reports the final status from the start, never a started one, so it agrees with what the
  // handler is given.
  HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) override {
    *status = end_status();
    return S_OK;
  }
  // The recognition's failure travels in the out parameter while the call itself succeeds. For a
  // recognition that did not fail the code is S_OK.
  HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) override {
    *code = script_.outcome(Step::Recognition);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

 private:
  AsyncStatus end_status() const {
    if (FAILED(script_.outcome(Step::Recognition))) return AsyncStatus::Error;
    return script_.cancelled ? AsyncStatus::Canceled : AsyncStatus::Completed;
  }

  IOcrResultCompletedHandler* handler_ = nullptr;
};

class FakeEngine final : public Scripted<IOcrEngine> {
 public:
  explicit FakeEngine(Script& script) : Scripted(script, kIidOcrEngine) {}
  HRESULT STDMETHODCALLTYPE RecognizeAsync(ISoftwareBitmap* bitmap, IOcrResultOperation** result) override {
    // Noted before the step, so it is set even when RecognizeAsync is told to fail.
    script_.bitmap_recognised = bitmap;
    return step(Step::RecognizeAsync, [&] { *result = new FakeOperation(script_); });
  }
  HRESULT STDMETHODCALLTYPE get_RecognizerLanguage(ILanguage** value) override {
    return step(Step::RecognizerLanguage, [&] { *value = new FakeLanguage(script_, script_.profile_tag); });
  }
};

class FakeEngineStatics final : public Scripted<IOcrEngineStatics> {
 public:
  explicit FakeEngineStatics(Script& script) : Scripted(script, kIidOcrEngineStatics) {}
  HRESULT STDMETHODCALLTYPE get_MaxImageDimension(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AvailableRecognizerLanguages(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsLanguageSupported(ILanguage*, boolean*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TryCreateFromLanguage(ILanguage* language, IOcrEngine** result) override {
    script_.engines_asked_for.push_back(static_cast<FakeLanguage*>(language)->tag());
    return maybe_engine(Step::FromLanguage, script_.from_language_gives_engine, result);
  }
  HRESULT STDMETHODCALLTYPE TryCreateFromUserProfileLanguages(IOcrEngine** result) override {
    ++script_.profile_calls;
    return maybe_engine(Step::FromProfile, script_.from_profile_gives_engine, result);
  }

 private:
  // An engine, or none (success without one: no recogniser for the language).
  HRESULT maybe_engine(Step which, bool gives_engine, IOcrEngine** result) {
    *result = nullptr;
    // The result was set to null beforehand, so a failure and a success without an engine both
    // leave null. Only the returned code tells them apart.
    return step(which, [&] {
      if (gives_engine) *result = new FakeEngine(script_);
    });
  }
};

// IBuffer itself has no method that gives out the contents. FakeBitmapStatics reads the public
// vector directly instead, which works as long as each buffer comes from FakeDataWriter.
class FakeBuffer final : public Object<IBuffer> {
 public:
  // Inside the initialiser's parentheses the name means the parameter, which hides the member it
  // is moved into.
  explicit FakeBuffer(std::vector<uint8_t> bytes) : Object(kIidBuffer), bytes(std::move(bytes)) {}
  HRESULT STDMETHODCALLTYPE get_Capacity(UINT32* value) override {
    *value = static_cast<UINT32>(bytes.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Length(UINT32* value) override {
    *value = static_cast<UINT32>(bytes.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Length(UINT32) override { return E_NOTIMPL; }
  std::vector<uint8_t> bytes;
};

// Only the byte writing, the pending length and the detaching do anything. Every other method
// answers E_NOTIMPL, so a recogniser that began to write by another route would get an error here.
class FakeDataWriter final : public Scripted<IDataWriter> {
 public:
  explicit FakeDataWriter(Script& script) : Scripted(script, kIidDataWriter) {}
  HRESULT STDMETHODCALLTYPE get_UnstoredBufferLength(UINT32* value) override {
    *value = static_cast<UINT32>(script_.written.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_UnicodeEncoding(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_UnicodeEncoding(int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ByteOrder(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ByteOrder(int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteByte(BYTE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteBytes(UINT32 size, BYTE* value) override {
    // Bytes are appended, so a picture written in several calls arrives whole and in order.
    return step(Step::WriteBytes, [&] { script_.written.insert(script_.written.end(), value, value + size); });
  }
  HRESULT STDMETHODCALLTYPE WriteBuffer(IBuffer*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteBufferRange(IBuffer*, UINT32, UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteBoolean(boolean) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteGuid(GUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteInt16(INT16) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteInt32(INT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteInt64(INT64) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteUInt16(UINT16) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteUInt32(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteUInt64(UINT64) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteSingle(FLOAT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteDouble(DOUBLE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteDateTime(DateTime) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteTimeSpan(TimeSpan) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteString(HSTRING, UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MeasureString(HSTRING, UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE StoreAsync(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FlushAsync(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DetachBuffer(IBuffer** buffer) override {
    return step(Step::DetachBuffer, [&] {
      *buffer = new FakeBuffer(std::move(script_.written));
      // A moved-from vector has no guaranteed contents, so it is emptied explicitly before the
      // next recognition writes to it.
      script_.written.clear();
    });
  }
  HRESULT STDMETHODCALLTYPE DetachStream(IInspectable**) override { return E_NOTIMPL; }
};

// An instance that answers for no interface beyond IInspectable.
class FakeInspectable final : public Object<IInspectable> {
 public:
  // Having no interface beyond the inspectable one, it makes a query for the data writer end in
  // E_NOINTERFACE, as the writer_has_interface case expects.
  FakeInspectable() : Object(kIidInspectable) {}
};

class FakeBitmap final : public Object<ISoftwareBitmap> {
 public:
  // Carries no pixels: what the bitmap was made from is kept in the script, and the object matters
  // only for its identity and its lifetime.
  FakeBitmap() : Object(kIidSoftwareBitmap) {}
};

class FakeBitmapStatics final : public Scripted<ISoftwareBitmapStatics> {
 public:
  explicit FakeBitmapStatics(Script& script) : Scripted(script, kIidSoftwareBitmapStatics) {}
  HRESULT STDMETHODCALLTYPE Copy(ISoftwareBitmap*, ISoftwareBitmap**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Convert(ISoftwareBitmap*, int32_t, ISoftwareBitmap**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ConvertWithAlpha(ISoftwareBitmap*, int32_t, int32_t, ISoftwareBitmap**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateCopyFromBuffer(IBuffer* source, int32_t format, INT32 width, INT32 height,
                                                 ISoftwareBitmap** result) override {
    // The bytes are copied because the buffer may be released before a test compares them.
    script_.bitmap_bytes = static_cast<FakeBuffer*>(source)->bytes;
    script_.bitmap_format = format;
    script_.bitmap_width = width;
    script_.bitmap_height = height;
    script_.bitmap_alpha = kPremultiplied;  // what this call makes
    return step(Step::CreateBitmap, [&] {
      *result = new FakeBitmap();
      script_.bitmap_made = *result;
    });
  }
  HRESULT STDMETHODCALLTYPE CreateCopyWithAlphaFromBuffer(IBuffer* source, int32_t format, INT32 width, INT32 height,
                                                          int32_t alpha, ISoftwareBitmap** result) override {
    // The plain call does the recording and the scripted step, but also notes premultiplied alpha,
    // so the requested mode must be stored after it. Both happen even if the step fails.
    const HRESULT made = CreateCopyFromBuffer(source, format, width, height, result);
    script_.bitmap_alpha = alpha;
    return made;
  }
};

// The runtime's classes the recogniser reaches: each by its name, the step
// that fails it and the stand-in it gives.
struct StandInClass {
  const wchar_t* name;
  const GUID* iid;  // the factory's interface; null for the class activated directly
  Step step;
  // The pointer must be converted to the interface before it becomes void*, because the receiver
  // casts it straight to that interface with no chance of an adjustment.
  void* (*make)(Script&);
};

// A class the recogniser comes to need must be added here, or stand_in will report it as not
// registered.
const StandInClass kStandInClasses[] = {
    {kOcrEngineClass, &kIidOcrEngineStatics, Step::EngineFactory,
     [](Script& s) -> void* { return static_cast<IOcrEngineStatics*>(new FakeEngineStatics(s)); }},
    {kLanguageClass, &kIidLanguageFactory, Step::LanguageFactory,
     [](Script& s) -> void* { return static_cast<ILanguageFactory*>(new FakeLanguageFactory(s)); }},
    {kSoftwareBitmapClass, &kIidSoftwareBitmapStatics, Step::BitmapFactory,
     [](Script& s) -> void* { return static_cast<ISoftwareBitmapStatics*>(new FakeBitmapStatics(s)); }},
    {kDataWriterClass, nullptr, Step::ActivateWriter,
     [](Script& s) -> void* {
       if (!s.writer_has_interface) return static_cast<IInspectable*>(new FakeInspectable());
       return static_cast<IInspectable*>(static_cast<IDataWriter*>(new FakeDataWriter(s)));
     }},
};

// The stand-in for `name` (`iid` null: activated), or the class's failure.
HRESULT stand_in(Script& script, const wchar_t* name, const GUID* iid, void** made) {
  *made = nullptr;
  for (const StandInClass& c : kStandInClasses) {
    // The name is compared by its text, not by address, and the kind of request must match too.
    // Asking for a factory of the data writer class, or activating the engine class, finds
    // nothing.
    if (std::wstring(name) != c.name || (iid == nullptr) != (c.iid == nullptr)) continue;
    if (iid && !IsEqualGUID(*iid, *c.iid)) continue;
    // The scripted failure is checked before make runs, so a failing class creates no object and
    // g_live stays unchanged.
    if (const HRESULT failure = script.outcome(c.step); FAILED(failure)) return failure;
    *made = c.make(script);
    return S_OK;
  }
  // The code Windows gives for an unknown runtime class, also used for an interface the named
  // class does not offer in the table.
  return REGDB_E_CLASSNOTREG;
}

// Both functions capture the script by reference, so it must outlive the Runtime and any engine
// created from it.
Runtime runtime_for(Script& script) {
  Runtime runtime;
  runtime.get_factory = [&script](const wchar_t* name, const GUID& iid, void** factory) -> HRESULT {
    return stand_in(script, name, &iid, factory);
  };
  runtime.activate = [&script](const wchar_t* name, IInspectable** instance) -> HRESULT {
    // Stays null when stand_in fails, so the caller receives a null instance along with the error
    // code.
    void* made = nullptr;
    const HRESULT result = stand_in(script, name, nullptr, &made);
    *instance = static_cast<IInspectable*>(made);
    return result;
  };
  return runtime;
}

capture::CapturedImage small_image() {
  capture::CapturedImage image;
  image.width = 3;
  image.height = 2;
  // Gives 3 * 2 * 4 = 24 bytes running 1, 8, 15 up to 23 * 7 + 1 = 162. They are all different and
  // fit a byte, so a swapped, lost or altered byte shows in the comparison.
  for (int i = 0; i < image.width * image.height * 4; ++i) image.data.push_back(static_cast<uint8_t>(i * 7 + 1));
  return image;
}

class WindowsOcrTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Must come before the count, because a completion thread may still hold its references. By
    // now the test's own locals, the engine among them, are already destroyed, so zero is the
    // right number.
    join_completion_threads();
    EXPECT_EQ(g_live.load(), 0) << "runtime objects left unreleased";
  }
};

TEST_F(WindowsOcrTest, AsksForSimplifiedChineseFirst) {
  Script script;
  auto engine = create_windows_ocr(runtime_for(script));
  ASSERT_TRUE(engine.ok()) << engine.error();
  EXPECT_EQ((*engine)->lang(), "zh-Hans-CN");
  EXPECT_EQ(script.languages_created, std::vector<std::wstring>{L"zh-Hans-CN"});
  EXPECT_EQ(script.engines_asked_for, std::vector<std::wstring>{L"zh-Hans-CN"});
  // The profile languages are a fallback only and must not be consulted once a Chinese engine
  // exists.
  EXPECT_EQ(script.profile_calls, 0);
  // Only the engine is kept.
  EXPECT_EQ(g_live.load(), 1);
}

// Whichever of the four points the Chinese route breaks at, creation must still succeed through
// one call for the profile languages. The name then comes from the engine itself: the script's
// default tag, en-US.
TEST_F(WindowsOcrTest, FallsBackToTheUserProfileLanguages) {
  struct Case {
    const char* name;
    void (*set)(Script&);
  };
  const Case cases[] = {
      {"no language class", [](Script& s) { s.failing[Step::LanguageFactory] = REGDB_E_CLASSNOTREG; }},
      {"language not created", [](Script& s) { s.failing[Step::CreateLanguage] = E_INVALIDARG; }},
      {"engine call failed", [](Script& s) { s.failing[Step::FromLanguage] = E_FAIL; }},
      {"no engine for Chinese", [](Script& s) { s.from_language_gives_engine = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    c.set(script);
    auto engine = create_windows_ocr(runtime_for(script));
    ASSERT_TRUE(engine.ok()) << engine.error();
    EXPECT_EQ((*engine)->lang(), "en-US");
    EXPECT_EQ(script.profile_calls, 1);
  }
}

// An engine that works is kept even if its language cannot be found out; only its name is replaced
// by a fixed one.
TEST_F(WindowsOcrTest, UserProfileEngineWhoseLanguageCannotBeReadIsNamedUserProfile) {
  struct Case {
    const char* name;
    void (*set)(Script&);
  };
  const Case cases[] = {
      {"no recogniser language", [](Script& s) { s.failing[Step::RecognizerLanguage] = E_FAIL; }},
      {"no tag", [](Script& s) { s.failing[Step::LanguageTag] = E_FAIL; }},
      {"empty tag", [](Script& s) { s.profile_tag.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    script.from_language_gives_engine = false;
    c.set(script);
    auto engine = create_windows_ocr(runtime_for(script));
    ASSERT_TRUE(engine.ok()) << engine.error();
    EXPECT_EQ((*engine)->lang(), "user-profile");
  }
}

TEST_F(WindowsOcrTest, CreationFailsWithTheLanguagePackText) {
  struct Case {
    const char* name;
    void (*set)(Script&);
    std::string expected;
  };
  const Case cases[] = {
      {"no recogniser class", [](Script& s) { s.failing[Step::EngineFactory] = REGDB_E_CLASSNOTREG; },
       kCreateText + hresult_text(REGDB_E_CLASSNOTREG)},
      {"profile call failed",
       [](Script& s) {
         s.from_language_gives_engine = false;
         s.failing[Step::FromProfile] = E_ACCESSDENIED;
       },
       kCreateText + hresult_text(E_ACCESSDENIED)},
      {"no engine at all",
       [](Script& s) {
         // This code does not appear in the expected text: a failure on the Chinese route only
         // leads to the fallback, and the fallback's outcome decides the message.
         s.failing[Step::FromLanguage] = E_FAIL;
         s.from_profile_gives_engine = false;
       },
       std::string(kCreateText) + "系统没有可用的 OCR 识别语言（用户语言列表中没有一种可识别）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    c.set(script);
    auto engine = create_windows_ocr(runtime_for(script));
    ASSERT_FALSE(engine.ok());
    EXPECT_EQ(engine.error(), c.expected);
  }
}

TEST_F(WindowsOcrTest, ErrorCodesAreDescribedWithTheirNumber) {
  EXPECT_NE(hresult_text(E_ACCESSDENIED).find("(0x80070005)"), std::string::npos) << hresult_text(E_ACCESSDENIED);
  // Being longer than the bracketed number alone proves there is a description. Its wording is not
  // compared, since it comes from the system and depends on its language.
  EXPECT_GT(hresult_text(E_ACCESSDENIED).size(), std::string(" (0x80070005)").size());
  // A code with no description falls back to the number alone, in upper-case hexadecimal and
  // without brackets.
  EXPECT_EQ(hresult_text(static_cast<HRESULT>(0xA0DE0001)), "HRESULT 0xA0DE0001");
  EXPECT_NE(hresult_text(REGDB_E_CLASSNOTREG).find("(0x80040154)"), std::string::npos);
  EXPECT_NE(hresult_text(REGDB_E_CLASSNOTREG).rfind("HRESULT", 0), 0u) << "described, not only numbered";
}

TEST_F(WindowsOcrTest, HandsTheCaptureOverUnchangedAndReturnsTheText) {
  // Both orders matter: inline completion arrives before the recogniser can begin waiting, the
  // other one normally while it waits.
  for (Completion completion : {Completion::OtherThread, Completion::Inline}) {
    SCOPED_TRACE(completion == Completion::Inline ? "completed at once" : "completed on another thread");
    Script script;
    script.completion = completion;
    auto engine = create_windows_ocr(runtime_for(script));
    ASSERT_TRUE(engine.ok()) << engine.error();
    const capture::CapturedImage image = small_image();
    auto text = (*engine)->recognize(image);
    ASSERT_TRUE(text.ok()) << text.error();
    // The script's text has \r\n between the lines, and the pair becomes one space, not two.
    EXPECT_EQ(*text, "第一行 第二行");
    EXPECT_EQ(script.bitmap_bytes, image.data);
    EXPECT_EQ(script.bitmap_format, 87);
    EXPECT_EQ(script.bitmap_width, 3);
    EXPECT_EQ(script.bitmap_height, 2);
    EXPECT_NE(script.bitmap_made, nullptr);
    // Compares addresses: the bitmap passed to recognition is the very one created from the
    // capture.
    EXPECT_EQ(script.bitmap_recognised, script.bitmap_made);
    join_completion_threads();
    // Everything made for the call is gone again; the engine stays.
    EXPECT_EQ(g_live.load(), 1);
  }
}

// A screen copy as GetDIBits gives it: blue, green, red and a zero byte.
capture::CapturedImage screen_copy() {
  capture::CapturedImage image;
  image.width = 4;
  image.height = 2;
  for (int i = 0; i < image.width * image.height; ++i) {
    // Blue runs from 0 to 70 in steps of 10, so each pixel differs from its neighbours, and the
    // zero fourth byte would mean fully transparent if it were taken as alpha.
    image.data.insert(image.data.end(), {static_cast<uint8_t>(10 * i), 200, 30, 0});
  }
  return image;
}

// What the recogniser sees: the alpha mode ignores the fourth byte, or every
// pixel is fully opaque.
bool opaque(const Script& script) {
  if (script.bitmap_alpha == kIgnore) return true;
  // Any other value, including the initial -1, is no alpha mode known here and cannot vouch for an
  // opaque picture.
  if (script.bitmap_alpha != kPremultiplied && script.bitmap_alpha != kStraight) return false;
  for (size_t i = 3; i < script.bitmap_bytes.size(); i += 4) {
    if (script.bitmap_bytes[i] != 255) return false;
  }
  // The loop finds nothing wrong with an empty bitmap, so that case is refused here.
  return !script.bitmap_bytes.empty();
}

TEST_F(WindowsOcrTest, TheScreenCopyIsHandedOverAsAnOpaquePicture) {
  Script script;
  auto engine = create_windows_ocr(runtime_for(script));
  ASSERT_TRUE(engine.ok()) << engine.error();
  const capture::CapturedImage image = screen_copy();
  auto text = (*engine)->recognize(image);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_TRUE(opaque(script)) << "alpha mode " << script.bitmap_alpha;
  EXPECT_EQ(script.bitmap_width, 4);
  EXPECT_EQ(script.bitmap_height, 2);
  // The colours themselves reach the recogniser as captured.
  ASSERT_EQ(script.bitmap_bytes.size(), image.data.size());
  for (size_t i = 0; i < image.data.size(); ++i) {
    // The fourth byte is left out because a recogniser may set it to 255 to make the picture
    // opaque instead of asking for alpha to be ignored.
    if (i % 4 != 3) {
      EXPECT_EQ(script.bitmap_bytes[i], image.data[i]) << "byte " << i;
    }
  }
  join_completion_threads();
}

TEST_F(WindowsOcrTest, NothingRecognisedIsTheEmptyText) {
  Script script;
  // FakeResult then hands out a null string handle, which must be read as a successful empty text
  // and not as an error.
  script.text.clear();
  auto engine = create_windows_ocr(runtime_for(script));
  ASSERT_TRUE(engine.ok()) << engine.error();
  auto text = (*engine)->recognize(small_image());
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "");
}

TEST_F(WindowsOcrTest, EachStepFailsWithItsOwnTextAndTheEngineStaysUsable) {
  // Which step fails with which code, and the text the failure starts with
  // (the code's own description follows).
  struct StepCase {
    // Several steps share a message: both bitmap steps name the copy call, and putting the
    // handler, the recognition itself and fetching the results all count as waiting. Within such a
    // group only the code tells them apart.
    Step step;
    HRESULT code;
    const char* text;
  };
  const StepCase step_cases[] = {
      {Step::ActivateWriter, REGDB_E_CLASSNOTREG, "DataWriter::new 失败: "},
      {Step::WriteBytes, E_OUTOFMEMORY, "WriteBytes 失败: "},
      {Step::DetachBuffer, kIllegalMethodCall, "DetachBuffer 失败: "},
      {Step::BitmapFactory, REGDB_E_CLASSNOTREG, "CreateCopyWithAlphaFromBuffer 失败: "},
      {Step::CreateBitmap, E_INVALIDARG, "CreateCopyWithAlphaFromBuffer 失败: "},
      {Step::RecognizeAsync, E_FAIL, "RecognizeAsync 启动失败: "},
      {Step::PutCompleted, kIllegalDelegateAssignment, "RecognizeAsync 等待失败: "},
      {Step::Recognition, E_OUTOFMEMORY, "RecognizeAsync 等待失败: "},
      {Step::GetResults, E_FAIL, "RecognizeAsync 等待失败: "},
      {Step::GetText, E_UNEXPECTED, "读取 OCR 文本失败: "},
  };
  // And the turns that are no failing call.
  struct Case {
    std::string expected;
    // A std::function rather than a plain function pointer, because the cases built from
    // step_cases capture their values.
    std::function<void(Script&)> set;
  };
  std::vector<Case> cases = {
      {"DataWriter::new 失败: " + hresult_text(E_NOINTERFACE), [](Script& s) { s.writer_has_interface = false; }},
      {"RecognizeAsync 等待失败: 识别被取消", [](Script& s) { s.cancelled = true; }},
  };
  for (const StepCase& c : step_cases) {
    // The step case is captured by value, so each stored function keeps its own step and code
    // independently of the loop variable.
    cases.push_back({c.text + hresult_text(c.code), [c](Script& s) { s.failing[c.step] = c.code; }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Script script;
    auto engine = create_windows_ocr(runtime_for(script));
    ASSERT_TRUE(engine.ok()) << engine.error();
    // Taken before the failure is set, so assigning it back clears the recorded state as well as
    // the failure. After a failed DetachBuffer, for example, the first capture's bytes are still
    // in written and would otherwise precede the second's.
    Script good = script;
    c.set(script);
    auto failed = (*engine)->recognize(small_image());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), c.expected);
    // The failed call's operation may still be held by its completion thread. Joining also ensures
    // that no such thread is running when the script is replaced below.
    join_completion_threads();
    EXPECT_EQ(g_live.load(), 1) << "objects of the failed call left unreleased";
    // The engine reads the next capture as if nothing happened.
    script = good;
    auto again = (*engine)->recognize(small_image());
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, "第一行 第二行");
  }
}

// Wine's ntdll exports wine_get_version and the one in Windows does not. The module is already
// loaded in every Windows process, and GetModuleHandleW adds no reference, so nothing needs
// freeing.
bool running_under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TEST(SystemRecogniser, UnderWineCreationFailsWithTheLanguagePackText) {
  if (!running_under_wine()) GTEST_SKIP() << "real Windows: the recogniser may exist here";
  auto engine = create_engine();
  ASSERT_FALSE(engine.ok()) << "Wine is not expected to carry Windows.Media.Ocr";
  const std::string& text = engine.error();
  std::cout << "creation error: " << text << "\n";
  ASSERT_EQ(text.rfind(kCreateText, 0), 0u) << text;
  // No class of that name: the system's runtime has no recogniser.
  EXPECT_NE(text.find("(0x80040154)"), std::string::npos) << text;
}

}  // namespace
}  // namespace ocr::winrt
