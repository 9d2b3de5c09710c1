# cmake -DLOADER=... -DDST=... -P CopyWebView2Loader.cmake
# Copies the WebView2 loader to DST after checking that it is a 64-bit x86
# Windows DLL: the x86 or ARM64 file of the redistributable would not load
# into the program, which would then show its missing-WebView2 box.
if(NOT EXISTS "${LOADER}")
  message(FATAL_ERROR "VORLINK_WEBVIEW2_LOADER names ${LOADER}, which does not exist")
endif()
file(READ "${LOADER}" dos_header LIMIT 64 HEX)
string(SUBSTRING "${dos_header}" 0 4 magic)
if(NOT magic STREQUAL "4d5a")
  message(FATAL_ERROR "${LOADER} is not a Windows DLL")
endif()
# e_lfanew, little-endian, at offset 60.
string(SUBSTRING "${dos_header}" 120 8 offset_hex)
string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" offset_hex "${offset_hex}")
math(EXPR pe_offset "0x${offset_hex}")
file(READ "${LOADER}" pe_header OFFSET ${pe_offset} LIMIT 6 HEX)
if(NOT pe_header STREQUAL "504500006486")
  message(FATAL_ERROR "${LOADER} is not the x64 WebView2Loader.dll (take the one in the redistributable's x64 folder)")
endif()
file(COPY_FILE "${LOADER}" "${DST}" ONLY_IF_DIFFERENT)
