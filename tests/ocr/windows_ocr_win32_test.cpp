// The Windows recogniser's steps over stand-in runtime objects (each step's
// failure, what the platform is handed, every object released), and the
// system's own runtime, which under Wine has no recogniser.

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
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
constexpr HRESULT kIllegalMethodCall = static_cast<HRESULT>(0x8000000E);
constexpr HRESULT kIllegalDelegateAssignment = static_cast<HRESULT>(0x80000018);

constexpr const char* kCreateText = "初始化 Windows OCR 失败（请确认系统已安装简体中文语言包）: ";

// Stand-in objects alive now, of every kind.
std::atomic<int> g_live{0};

// Threads on which stand-in operations complete, joined by each test.
std::mutex g_threads_mutex;
std::vector<std::thread> g_threads;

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
  virtual ~Object() { --g_live; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, kIidInspectable) || IsEqualGUID(iid, iid_)) {
      *object = static_cast<Primary*>(this);
    } else if constexpr (!std::is_same_v<Second, NoSecond>) {
      if (!IsEqualGUID(iid, second_iid_)) return no_interface(object);
      *object = static_cast<Second*>(this);
    } else {
      return no_interface(object);
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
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
  static HRESULT no_interface(void** object) {
    *object = nullptr;
    return E_NOINTERFACE;
  }

  GUID iid_;
  GUID second_iid_;
  std::atomic<ULONG> references_{1};
};

enum class Completion { Inline, OtherThread, Never };

// What every stand-in does, and what they were handed.
struct Script {
  // Creation.
  HRESULT engine_factory = S_OK;
  HRESULT language_factory = S_OK;
  HRESULT create_language = S_OK;
  HRESULT from_language = S_OK;
  bool from_language_gives_engine = true;
  HRESULT from_profile = S_OK;
  bool from_profile_gives_engine = true;
  HRESULT recognizer_language = S_OK;
  HRESULT language_tag = S_OK;
  std::wstring profile_tag = L"en-US";
  // Recognition.
  HRESULT activate_writer = S_OK;
  bool writer_has_interface = true;
  HRESULT write_bytes = S_OK;
  HRESULT detach_buffer = S_OK;
  HRESULT bitmap_factory = S_OK;
  HRESULT create_bitmap = S_OK;
  HRESULT recognize_async = S_OK;
  HRESULT put_completed = S_OK;
  Completion completion = Completion::OtherThread;
  AsyncStatus end_status = AsyncStatus::Completed;
  HRESULT operation_error = S_OK;
  HRESULT get_results = S_OK;
  HRESULT get_text = S_OK;
  std::wstring text = L"第一行\r\n第二行";

  // Seen.
  std::vector<std::wstring> languages_created;
  std::vector<std::wstring> engines_asked_for;
  int profile_calls = 0;
  std::vector<uint8_t> written;
  std::vector<uint8_t> bitmap_bytes;
  int32_t bitmap_format = 0;
  int32_t bitmap_width = 0;
  int32_t bitmap_height = 0;
  ISoftwareBitmap* bitmap_made = nullptr;
  ISoftwareBitmap* bitmap_recognised = nullptr;
};

class FakeLanguage final : public Object<ILanguage> {
 public:
  FakeLanguage(Script& script, std::wstring tag) : Object(kIidLanguage), script_(script), tag_(std::move(tag)) {}
  const std::wstring& tag() const { return tag_; }
  HRESULT STDMETHODCALLTYPE get_LanguageTag(HSTRING* value) override {
    if (FAILED(script_.language_tag)) return script_.language_tag;
    *value = make_hstring(tag_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NativeName(HSTRING*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Script(HSTRING*) override { return E_NOTIMPL; }

 private:
  Script& script_;
  std::wstring tag_;
};

class FakeLanguageFactory final : public Object<ILanguageFactory> {
 public:
  explicit FakeLanguageFactory(Script& script) : Object(kIidLanguageFactory), script_(script) {}
  HRESULT STDMETHODCALLTYPE CreateLanguage(HSTRING tag, ILanguage** result) override {
    script_.languages_created.push_back(read_hstring(tag));
    if (FAILED(script_.create_language)) return script_.create_language;
    *result = new FakeLanguage(script_, read_hstring(tag));
    return S_OK;
  }

 private:
  Script& script_;
};

class FakeResult final : public Object<IOcrResult> {
 public:
  explicit FakeResult(Script& script) : Object(kIidOcrResult), script_(script) {}
  HRESULT STDMETHODCALLTYPE get_Lines(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TextAngle(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Text(HSTRING* value) override {
    if (FAILED(script_.get_text)) return script_.get_text;
    *value = script_.text.empty() ? nullptr : make_hstring(script_.text);  // the empty string is null
    return S_OK;
  }

 private:
  Script& script_;
};

// The running recognition: an operation that also answers as IAsyncInfo.
class FakeOperation final : public Object<IOcrResultOperation, IAsyncInfo> {
 public:
  explicit FakeOperation(Script& script) : Object(kIidOcrResultOperation, kIidAsyncInfo), script_(script) {}
  ~FakeOperation() override {
    if (handler_) handler_->Release();
  }

  HRESULT STDMETHODCALLTYPE put_Completed(IOcrResultCompletedHandler* handler) override {
    if (FAILED(script_.put_completed)) return script_.put_completed;
    handler->AddRef();
    handler_ = handler;
    if (script_.completion == Completion::Inline) {
      handler->Invoke(this, script_.end_status);
    } else if (script_.completion == Completion::OtherThread) {
      AddRef();
      handler->AddRef();
      const AsyncStatus status = script_.end_status;
      std::lock_guard lock(g_threads_mutex);
      g_threads.emplace_back([this, handler, status] {
        handler->Invoke(this, status);
        handler->Release();
        Release();
      });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Completed(IOcrResultCompletedHandler**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetResults(IOcrResult** results) override {
    if (FAILED(script_.get_results)) return script_.get_results;
    *results = new FakeResult(script_);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) override {
    *id = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) override {
    *status = script_.end_status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) override {
    *code = script_.operation_error;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

 private:
  Script& script_;
  IOcrResultCompletedHandler* handler_ = nullptr;
};

class FakeEngine final : public Object<IOcrEngine> {
 public:
  explicit FakeEngine(Script& script) : Object(kIidOcrEngine), script_(script) {}
  HRESULT STDMETHODCALLTYPE RecognizeAsync(ISoftwareBitmap* bitmap, IOcrResultOperation** result) override {
    script_.bitmap_recognised = bitmap;
    if (FAILED(script_.recognize_async)) return script_.recognize_async;
    *result = new FakeOperation(script_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RecognizerLanguage(ILanguage** value) override {
    if (FAILED(script_.recognizer_language)) return script_.recognizer_language;
    *value = new FakeLanguage(script_, script_.profile_tag);
    return S_OK;
  }

 private:
  Script& script_;
};

class FakeEngineStatics final : public Object<IOcrEngineStatics> {
 public:
  explicit FakeEngineStatics(Script& script) : Object(kIidOcrEngineStatics), script_(script) {}
  HRESULT STDMETHODCALLTYPE get_MaxImageDimension(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AvailableRecognizerLanguages(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsLanguageSupported(ILanguage*, boolean*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TryCreateFromLanguage(ILanguage* language, IOcrEngine** result) override {
    script_.engines_asked_for.push_back(static_cast<FakeLanguage*>(language)->tag());
    *result = nullptr;
    if (FAILED(script_.from_language)) return script_.from_language;
    if (script_.from_language_gives_engine) *result = new FakeEngine(script_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryCreateFromUserProfileLanguages(IOcrEngine** result) override {
    ++script_.profile_calls;
    *result = nullptr;
    if (FAILED(script_.from_profile)) return script_.from_profile;
    if (script_.from_profile_gives_engine) *result = new FakeEngine(script_);
    return S_OK;
  }

 private:
  Script& script_;
};

class FakeBuffer final : public Object<IBuffer> {
 public:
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

class FakeDataWriter final : public Object<IDataWriter> {
 public:
  explicit FakeDataWriter(Script& script) : Object(kIidDataWriter), script_(script) {}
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
    if (FAILED(script_.write_bytes)) return script_.write_bytes;
    script_.written.insert(script_.written.end(), value, value + size);
    return S_OK;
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
    if (FAILED(script_.detach_buffer)) return script_.detach_buffer;
    *buffer = new FakeBuffer(std::move(script_.written));
    script_.written.clear();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DetachStream(IInspectable**) override { return E_NOTIMPL; }

 private:
  Script& script_;
};

// An instance that answers for no interface beyond IInspectable.
class FakeInspectable final : public Object<IInspectable> {
 public:
  FakeInspectable() : Object(kIidInspectable) {}
};

class FakeBitmap final : public Object<ISoftwareBitmap> {
 public:
  FakeBitmap() : Object(kIidSoftwareBitmap) {}
};

class FakeBitmapStatics final : public Object<ISoftwareBitmapStatics> {
 public:
  explicit FakeBitmapStatics(Script& script) : Object(kIidSoftwareBitmapStatics), script_(script) {}
  HRESULT STDMETHODCALLTYPE Copy(ISoftwareBitmap*, ISoftwareBitmap**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Convert(ISoftwareBitmap*, int32_t, ISoftwareBitmap**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ConvertWithAlpha(ISoftwareBitmap*, int32_t, int32_t, ISoftwareBitmap**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateCopyFromBuffer(IBuffer* source, int32_t format, INT32 width, INT32 height,
                                                 ISoftwareBitmap** result) override {
    script_.bitmap_bytes = static_cast<FakeBuffer*>(source)->bytes;
    script_.bitmap_format = format;
    script_.bitmap_width = width;
    script_.bitmap_height = height;
    if (FAILED(script_.create_bitmap)) return script_.create_bitmap;
    *result = new FakeBitmap();
    script_.bitmap_made = *result;
    return S_OK;
  }

 private:
  Script& script_;
};

Runtime runtime_for(Script& script) {
  Runtime runtime;
  runtime.get_factory = [&script](const wchar_t* name, const GUID& iid, void** factory) -> HRESULT {
    const std::wstring class_name = name;
    *factory = nullptr;
    if (class_name == kOcrEngineClass && IsEqualGUID(iid, kIidOcrEngineStatics)) {
      if (FAILED(script.engine_factory)) return script.engine_factory;
      *factory = static_cast<IOcrEngineStatics*>(new FakeEngineStatics(script));
      return S_OK;
    }
    if (class_name == kLanguageClass && IsEqualGUID(iid, kIidLanguageFactory)) {
      if (FAILED(script.language_factory)) return script.language_factory;
      *factory = static_cast<ILanguageFactory*>(new FakeLanguageFactory(script));
      return S_OK;
    }
    if (class_name == kSoftwareBitmapClass && IsEqualGUID(iid, kIidSoftwareBitmapStatics)) {
      if (FAILED(script.bitmap_factory)) return script.bitmap_factory;
      *factory = static_cast<ISoftwareBitmapStatics*>(new FakeBitmapStatics(script));
      return S_OK;
    }
    return REGDB_E_CLASSNOTREG;
  };
  runtime.activate = [&script](const wchar_t* name, IInspectable** instance) -> HRESULT {
    *instance = nullptr;
    if (std::wstring(name) != kDataWriterClass) return REGDB_E_CLASSNOTREG;
    if (FAILED(script.activate_writer)) return script.activate_writer;
    if (script.writer_has_interface) {
      *instance = new FakeDataWriter(script);
    } else {
      *instance = new FakeInspectable();
    }
    return S_OK;
  };
  return runtime;
}

capture::CapturedImage small_image() {
  capture::CapturedImage image;
  image.width = 3;
  image.height = 2;
  for (int i = 0; i < image.width * image.height * 4; ++i) image.data.push_back(static_cast<uint8_t>(i * 7 + 1));
  return image;
}

class WindowsOcrTest : public ::testing::Test {
 protected:
  void TearDown() override {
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
  EXPECT_EQ(script.profile_calls, 0);
  // Only the engine is kept.
  EXPECT_EQ(g_live.load(), 1);
}

TEST_F(WindowsOcrTest, FallsBackToTheUserProfileLanguages) {
  struct Case {
    const char* name;
    void (*set)(Script&);
  };
  const Case cases[] = {
      {"no language class", [](Script& s) { s.language_factory = REGDB_E_CLASSNOTREG; }},
      {"language not created", [](Script& s) { s.create_language = E_INVALIDARG; }},
      {"engine call failed", [](Script& s) { s.from_language = E_FAIL; }},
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

TEST_F(WindowsOcrTest, UserProfileEngineWhoseLanguageCannotBeReadIsNamedUserProfile) {
  struct Case {
    const char* name;
    void (*set)(Script&);
  };
  const Case cases[] = {
      {"no recogniser language", [](Script& s) { s.recognizer_language = E_FAIL; }},
      {"no tag", [](Script& s) { s.language_tag = E_FAIL; }},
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
      {"no recogniser class", [](Script& s) { s.engine_factory = REGDB_E_CLASSNOTREG; },
       kCreateText + hresult_text(REGDB_E_CLASSNOTREG)},
      {"profile call failed",
       [](Script& s) {
         s.from_language_gives_engine = false;
         s.from_profile = E_ACCESSDENIED;
       },
       kCreateText + hresult_text(E_ACCESSDENIED)},
      {"no engine at all",
       [](Script& s) {
         s.from_language = E_FAIL;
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
  EXPECT_GT(hresult_text(E_ACCESSDENIED).size(), std::string(" (0x80070005)").size());
  EXPECT_EQ(hresult_text(static_cast<HRESULT>(0xA0DE0001)), "HRESULT 0xA0DE0001");
  EXPECT_NE(hresult_text(REGDB_E_CLASSNOTREG).find("(0x80040154)"), std::string::npos);
  EXPECT_NE(hresult_text(REGDB_E_CLASSNOTREG).rfind("HRESULT", 0), 0u) << "described, not only numbered";
}

TEST_F(WindowsOcrTest, HandsTheCaptureOverUnchangedAndReturnsTheText) {
  for (Completion completion : {Completion::OtherThread, Completion::Inline}) {
    SCOPED_TRACE(completion == Completion::Inline ? "completed at once" : "completed on another thread");
    Script script;
    script.completion = completion;
    auto engine = create_windows_ocr(runtime_for(script));
    ASSERT_TRUE(engine.ok()) << engine.error();
    const capture::CapturedImage image = small_image();
    auto text = (*engine)->recognize(image);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, "第一行 第二行");
    EXPECT_EQ(script.bitmap_bytes, image.data);
    EXPECT_EQ(script.bitmap_format, 87);
    EXPECT_EQ(script.bitmap_width, 3);
    EXPECT_EQ(script.bitmap_height, 2);
    EXPECT_NE(script.bitmap_made, nullptr);
    EXPECT_EQ(script.bitmap_recognised, script.bitmap_made);
    join_completion_threads();
    // Everything made for the call is gone again; the engine stays.
    EXPECT_EQ(g_live.load(), 1);
  }
}

TEST_F(WindowsOcrTest, NothingRecognisedIsTheEmptyText) {
  Script script;
  script.text.clear();
  auto engine = create_windows_ocr(runtime_for(script));
  ASSERT_TRUE(engine.ok()) << engine.error();
  auto text = (*engine)->recognize(small_image());
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "");
}

TEST_F(WindowsOcrTest, EachStepFailsWithItsOwnTextAndTheEngineStaysUsable) {
  struct Case {
    void (*set)(Script&);
    std::string expected;
  };
  const Case cases[] = {
      {[](Script& s) { s.activate_writer = REGDB_E_CLASSNOTREG; },
       "DataWriter::new 失败: " + hresult_text(REGDB_E_CLASSNOTREG)},
      {[](Script& s) { s.writer_has_interface = false; }, "DataWriter::new 失败: " + hresult_text(E_NOINTERFACE)},
      {[](Script& s) { s.write_bytes = E_OUTOFMEMORY; }, "WriteBytes 失败: " + hresult_text(E_OUTOFMEMORY)},
      {[](Script& s) { s.detach_buffer = kIllegalMethodCall; },
       "DetachBuffer 失败: " + hresult_text(kIllegalMethodCall)},
      {[](Script& s) { s.bitmap_factory = REGDB_E_CLASSNOTREG; },
       "CreateCopyFromBuffer 失败: " + hresult_text(REGDB_E_CLASSNOTREG)},
      {[](Script& s) { s.create_bitmap = E_INVALIDARG; }, "CreateCopyFromBuffer 失败: " + hresult_text(E_INVALIDARG)},
      {[](Script& s) { s.recognize_async = E_FAIL; }, "RecognizeAsync 启动失败: " + hresult_text(E_FAIL)},
      {[](Script& s) { s.put_completed = kIllegalDelegateAssignment; },
       "RecognizeAsync 等待失败: " + hresult_text(kIllegalDelegateAssignment)},
      {[](Script& s) {
         s.end_status = AsyncStatus::Error;
         s.operation_error = E_OUTOFMEMORY;
       },
       "RecognizeAsync 等待失败: " + hresult_text(E_OUTOFMEMORY)},
      {[](Script& s) { s.end_status = AsyncStatus::Canceled; }, "RecognizeAsync 等待失败: 识别被取消"},
      {[](Script& s) { s.get_results = E_FAIL; }, "RecognizeAsync 等待失败: " + hresult_text(E_FAIL)},
      {[](Script& s) { s.get_text = E_UNEXPECTED; }, "读取 OCR 文本失败: " + hresult_text(E_UNEXPECTED)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Script script;
    auto engine = create_windows_ocr(runtime_for(script));
    ASSERT_TRUE(engine.ok()) << engine.error();
    Script good = script;
    c.set(script);
    auto failed = (*engine)->recognize(small_image());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), c.expected);
    join_completion_threads();
    EXPECT_EQ(g_live.load(), 1) << "objects of the failed call left unreleased";
    // The engine reads the next capture as if nothing happened.
    script = good;
    auto again = (*engine)->recognize(small_image());
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, "第一行 第二行");
  }
}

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
