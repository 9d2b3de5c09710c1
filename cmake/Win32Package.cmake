# The Windows executable as it ships: stripped, with its symbols in
# VorlinkTolvyHelper.exe.debug beside it (a debugger finds them through the
# .gnu_debuglink section), the WebView2 loader copied beside it, and the
# `package` target (CPack) making a zip of the program folder a first start
# needs: the executable, the loader, config.json and data/.
#
#   -DVORLINK_WEBVIEW2_LOADER=PATH  the x64 WebView2Loader.dll to ship (from the
#                                   WebView2 SDK's redistributable)
set(VORLINK_WEBVIEW2_LOADER "" CACHE FILEPATH "The x64 WebView2Loader.dll shipped beside the executable")

# vorlink_ship_windows_executable(TARGET): called where TARGET is made.
function(vorlink_ship_windows_executable target)
  find_program(VORLINK_OBJCOPY NAMES ${VORLINK_MINGW_PREFIX}-objcopy x86_64-w64-mingw32-objcopy)
  find_program(VORLINK_STRIP NAMES ${VORLINK_MINGW_PREFIX}-strip x86_64-w64-mingw32-strip)
  if(NOT VORLINK_OBJCOPY OR NOT VORLINK_STRIP)
    message(FATAL_ERROR "x86_64-w64-mingw32-objcopy and -strip are needed to split the executable's symbols off")
  endif()

  # Debug builds keep their symbols in place; every other build ships a stripped file.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${VORLINK_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
      COMMAND ${VORLINK_STRIP} --strip-debug --strip-unneeded $<TARGET_FILE:${target}>
      COMMAND ${CMAKE_COMMAND} -E chdir $<TARGET_FILE_DIR:${target}>
              ${VORLINK_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
      COMMENT "Moving the symbols of ${target} into a .debug file beside it"
      VERBATIM)
  endif()

  set(VORLINK_LOADER_NAME WebView2Loader.dll)
  if(VORLINK_WEBVIEW2_LOADER)
    get_filename_component(loader ${VORLINK_WEBVIEW2_LOADER} ABSOLUTE)
    get_filename_component(loader_name ${loader} NAME)
    if(NOT loader_name STREQUAL VORLINK_LOADER_NAME)
      message(FATAL_ERROR "VORLINK_WEBVIEW2_LOADER must name a file called ${VORLINK_LOADER_NAME}, not ${loader_name}")
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DLOADER=${loader} -DDST=$<TARGET_FILE_DIR:${target}>/${VORLINK_LOADER_NAME}
              -P ${VORLINK_SOURCE_ROOT}/cmake/CopyWebView2Loader.cmake
      COMMENT "Copying ${loader} beside ${target}"
      VERBATIM)
    # The checked copy beside the executable is what ships.
    install(FILES $<TARGET_FILE_DIR:${target}>/${VORLINK_LOADER_NAME} DESTINATION . COMPONENT program)
    message(STATUS "Shipping the WebView2 loader ${loader}")
  else()
    message(WARNING "VORLINK_WEBVIEW2_LOADER is not set: no ${VORLINK_LOADER_NAME} goes beside the executable or "
                    "into the package, so the program it makes shows the \"缺少 WebView2\" box and exits. Pass "
                    "-DVORLINK_WEBVIEW2_LOADER=PATH, the x64 ${VORLINK_LOADER_NAME} of the WebView2 SDK's redistributable.")
  endif()

  install(TARGETS ${target} RUNTIME DESTINATION . COMPONENT program)
  install(FILES ${VORLINK_SOURCE_ROOT}/resources/config.json DESTINATION . COMPONENT program)
  install(DIRECTORY ${VORLINK_SOURCE_ROOT}/data/ DESTINATION data COMPONENT program)
endfunction()

# vorlink_windows_package(): the zip of what vorlink_ship_windows_executable installs.
macro(vorlink_windows_package)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME VorlinkTolvyHelper)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME VorlinkTolvyHelper-${PROJECT_VERSION}-win64)
  # One folder in the zip, named like the zip; only the program's own files.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};program;/")
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
  include(CPack)
endmacro()
