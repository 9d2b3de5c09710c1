#pragma once
// The Windows Runtime side of the Windows recogniser: the few runtime
// interfaces it calls, declared here because the cross compiler's headers do
// not carry them, and the seam through which it reaches the runtime's classes
// (the system's activation, or stand-ins that drive each step and failure).
//
// Each interface lists its methods in the platform's own order, up to the last
// one called here (the order is the ABI: a method is found by its place in the
// table); the interface ids are the platform's. Only pointers to the
// interfaces whose methods are not called (the bitmap, the buffer's contents)
// cross this code.

#include <inspectable.h>
#include <windows.h>
#include <winstring.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "base/result.h"
#include "ocr/ocr.h"

namespace ocr::winrt {

// Windows.Foundation.AsyncStatus.
enum class AsyncStatus : int32_t { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

// Windows.Graphics.Imaging.BitmapPixelFormat.Bgra8.
inline constexpr int32_t kPixelFormatBgra8 = 87;
// Windows.Graphics.Imaging.BitmapAlphaMode.Ignore (Premultiplied is 0, Straight 1).
inline constexpr int32_t kBitmapAlphaIgnore = 2;

// Windows.Foundation.DateTime and TimeSpan (100 ns ticks), only to keep the
// data writer's table in its order.
struct DateTime {
  int64_t universal_time;
};
struct TimeSpan {
  int64_t duration;
};

// Windows.Foundation.IAsyncInfo
struct IAsyncInfo : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* error_code) = 0;
  virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// Windows.Globalization.ILanguage (the default interface of Language)
struct ILanguage : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_LanguageTag(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NativeName(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Script(HSTRING* value) = 0;
};

// Windows.Globalization.ILanguageFactory
struct ILanguageFactory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateLanguage(HSTRING language_tag, ILanguage** result) = 0;
};

// Windows.Storage.Streams.IBuffer
struct IBuffer : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Capacity(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Length(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Length(UINT32 value) = 0;
};

// Windows.Storage.Streams.IDataWriter (the default interface of DataWriter)
struct IDataWriter : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_UnstoredBufferLength(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_UnicodeEncoding(int32_t* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_UnicodeEncoding(int32_t value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ByteOrder(int32_t* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ByteOrder(int32_t value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteByte(BYTE value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteBytes(UINT32 value_size, BYTE* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteBuffer(IBuffer* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteBufferRange(IBuffer* buffer, UINT32 start, UINT32 count) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteBoolean(boolean value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteGuid(GUID value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteInt16(INT16 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteInt32(INT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteInt64(INT64 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteUInt16(UINT16 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteUInt32(UINT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteUInt64(UINT64 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteSingle(FLOAT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteDouble(DOUBLE value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteDateTime(DateTime value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteTimeSpan(TimeSpan value) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteString(HSTRING value, UINT32* code_unit_count) = 0;
  virtual HRESULT STDMETHODCALLTYPE MeasureString(HSTRING value, UINT32* code_unit_count) = 0;
  virtual HRESULT STDMETHODCALLTYPE StoreAsync(IInspectable** operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE FlushAsync(IInspectable** operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE DetachBuffer(IBuffer** buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE DetachStream(IInspectable** output_stream) = 0;
};

// Windows.Graphics.Imaging.ISoftwareBitmap: handed from the bitmap factory to
// the recogniser; none of its own methods is called.
struct ISoftwareBitmap : IInspectable {};

// Windows.Graphics.Imaging.ISoftwareBitmapStatics, up to CreateCopyWithAlphaFromBuffer.
struct ISoftwareBitmapStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Copy(ISoftwareBitmap* source, ISoftwareBitmap** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Convert(ISoftwareBitmap* source, int32_t format, ISoftwareBitmap** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE ConvertWithAlpha(ISoftwareBitmap* source, int32_t format, int32_t alpha,
                                                     ISoftwareBitmap** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateCopyFromBuffer(IBuffer* source, int32_t format, INT32 width, INT32 height,
                                                         ISoftwareBitmap** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateCopyWithAlphaFromBuffer(IBuffer* source, int32_t format, INT32 width,
                                                                  INT32 height, int32_t alpha,
                                                                  ISoftwareBitmap** result) = 0;
};

// Windows.Media.Ocr.IOcrResult (the default interface of OcrResult)
struct IOcrResult : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Lines(IInspectable** lines) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TextAngle(IInspectable** angle) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Text(HSTRING* value) = 0;
};

struct IOcrResultOperation;

// Windows.Foundation.AsyncOperationCompletedHandler<Windows.Media.Ocr.OcrResult>
struct IOcrResultCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IOcrResultOperation* operation, AsyncStatus status) = 0;
};

// Windows.Foundation.IAsyncOperation<Windows.Media.Ocr.OcrResult>
struct IOcrResultOperation : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IOcrResultCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IOcrResultCompletedHandler** handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResults(IOcrResult** results) = 0;
};

// Windows.Media.Ocr.IOcrEngine (the default interface of OcrEngine)
struct IOcrEngine : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE RecognizeAsync(ISoftwareBitmap* bitmap, IOcrResultOperation** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RecognizerLanguage(ILanguage** value) = 0;
};

// Windows.Media.Ocr.IOcrEngineStatics
struct IOcrEngineStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_MaxImageDimension(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AvailableRecognizerLanguages(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsLanguageSupported(ILanguage* language, boolean* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE TryCreateFromLanguage(ILanguage* language, IOcrEngine** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE TryCreateFromUserProfileLanguages(IOcrEngine** result) = 0;
};

// Interface ids. The two of the OcrResult operation and its handler are the
// ids the runtime derives for those parameterised interfaces.
inline constexpr GUID kIidAgileObject = {0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};
inline constexpr GUID kIidAsyncInfo = {0x00000036, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID kIidLanguage = {0xea79a752, 0xf7c2, 0x4265, {0xb1, 0xbd, 0xc4, 0xde, 0xc4, 0xe4, 0xf0, 0x80}};
inline constexpr GUID kIidLanguageFactory = {0x9b0252ac, 0x0c27, 0x44f8, {0xb7, 0x92, 0x97, 0x93, 0xfb, 0x66, 0xc6, 0x3e}};
inline constexpr GUID kIidBuffer = {0x905a0fe0, 0xbc53, 0x11df, {0x8c, 0x49, 0x00, 0x1e, 0x4f, 0xc6, 0x86, 0xda}};
inline constexpr GUID kIidDataWriter = {0x64b89265, 0xd341, 0x4922, {0xb3, 0x8a, 0xdd, 0x4a, 0xf8, 0x80, 0x8c, 0x4e}};
inline constexpr GUID kIidSoftwareBitmap = {0x689e0708, 0x7eef, 0x483f, {0x96, 0x3f, 0xda, 0x93, 0x88, 0x18, 0xe0, 0x73}};
inline constexpr GUID kIidSoftwareBitmapStatics = {
    0xdf0385db, 0x672f, 0x4a9d, {0x80, 0x6e, 0xc2, 0x44, 0x2f, 0x34, 0x3e, 0x86}};
inline constexpr GUID kIidOcrResult = {0x9bd235b2, 0x175b, 0x3d6a, {0x92, 0xe2, 0x38, 0x8c, 0x20, 0x6e, 0x2f, 0x63}};
inline constexpr GUID kIidOcrResultOperation = {
    0xc7d7118e, 0xae36, 0x59c0, {0xac, 0x76, 0x7b, 0xad, 0xee, 0x71, 0x1c, 0x8b}};
inline constexpr GUID kIidOcrResultCompletedHandler = {
    0x989c1371, 0x444a, 0x5e7e, {0xb1, 0x97, 0x9e, 0xaa, 0xf9, 0xd2, 0x82, 0x9a}};
inline constexpr GUID kIidOcrEngine = {0x5a14bc41, 0x5b76, 0x3140, {0xb6, 0x80, 0x88, 0x25, 0x56, 0x26, 0x83, 0xac}};
inline constexpr GUID kIidOcrEngineStatics = {0x5bffa85a, 0x3384, 0x3540, {0x99, 0x40, 0x69, 0x91, 0x20, 0xd4, 0x28, 0xa8}};

// Runtime class names.
inline constexpr const wchar_t* kLanguageClass = L"Windows.Globalization.Language";
inline constexpr const wchar_t* kOcrEngineClass = L"Windows.Media.Ocr.OcrEngine";
inline constexpr const wchar_t* kDataWriterClass = L"Windows.Storage.Streams.DataWriter";
inline constexpr const wchar_t* kSoftwareBitmapClass = L"Windows.Graphics.Imaging.SoftwareBitmap";

// How the recogniser reaches the runtime's classes.
struct Runtime {
  // The class's activation factory, asked for the interface `iid`
  // (RoGetActivationFactory).
  std::function<HRESULT(const wchar_t* class_name, const GUID& iid, void** factory)> get_factory;
  // A new instance made with the class's default constructor (RoActivateInstance).
  std::function<HRESULT(const wchar_t* class_name, IInspectable** instance)> activate;
};

// The system's own activation.
Runtime system_runtime();

// Joins the calling thread to the multithreaded apartment and creates the
// recogniser for simplified Chinese, else for the user's profile languages.
base::Result<std::unique_ptr<OcrEngine>> create_windows_ocr(Runtime runtime);

// "{the system's description} (0x{code})", or "HRESULT 0x{code}" when the
// system has none.
std::string hresult_text(HRESULT code);

}  // namespace ocr::winrt
