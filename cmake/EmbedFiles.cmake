# vorlink_embed_files(TARGET (DIR dir | FILES file...) HEADER include NAMESPACE ns)
# The one way files become part of the executable: every file under `dir`, or
# each file named, is compiled into TARGET as a constant byte array. The
# generated source defines `ns::embedded_files()`, declared in HEADER as
#   std::span<const EmbeddedFile> embedded_files();
# with EmbeddedFile { std::string_view path; std::string_view bytes; } and
# paths relative to `dir` with forward slashes (for FILES: the file names).
# The source is regenerated whenever a file is added, removed or changed.

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: EMBED_DIR, or EMBED_FILES ("|"-separated), EMBED_OUTPUT, EMBED_HEADER, EMBED_NAMESPACE.
  # `paths` are the files read, `names` the paths the program looks them up by.
  set(paths "")
  set(names "")
  if(DEFINED EMBED_FILES)
    string(REPLACE "|" ";" paths "${EMBED_FILES}")
    foreach(file IN LISTS paths)
      get_filename_component(name ${file} NAME)
      list(APPEND names ${name})
    endforeach()
  else()
    file(GLOB_RECURSE names LIST_DIRECTORIES false RELATIVE ${EMBED_DIR} ${EMBED_DIR}/*)
    list(SORT names)
    foreach(name IN LISTS names)
      list(APPEND paths ${EMBED_DIR}/${name})
    endforeach()
  endif()
  set(arrays "")
  set(table "")
  set(index 0)
  foreach(file IN LISTS paths)
    list(GET names ${index} rel)
    file(SIZE ${file} size)
    file(READ ${file} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Zero-length arrays are not allowed; the extra byte is not counted.
    string(APPEND arrays "const unsigned char kFile${index}[] = {${bytes}0x00};\n")
    string(APPEND table "    {\"${rel}\", {reinterpret_cast<const char*>(kFile${index}), ${size}}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  if(index EQUAL 0)
    set(body "std::span<const EmbeddedFile> embedded_files() { return {}; }\n")
  else()
    set(body "const EmbeddedFile kFiles[] = {\n${table}};\n}  // namespace\n\nstd::span<const EmbeddedFile> embedded_files() { return kFiles; }\n")
    set(arrays "namespace {\n${arrays}")
  endif()
  set(source_name "the files under ${EMBED_DIR}")
  if(DEFINED EMBED_FILES)
    set(source_name "${paths}")
  endif()
  set(text "// Generated from ${source_name}; do not edit.\n#include \"${EMBED_HEADER}\"\n\nnamespace ${EMBED_NAMESPACE} {\n\n${arrays}${body}\n}  // namespace ${EMBED_NAMESPACE}\n")
  # Rewrite only on change so dependants are not rebuilt for nothing.
  if(EXISTS ${EMBED_OUTPUT})
    file(READ ${EMBED_OUTPUT} old)
  endif()
  if(NOT "${old}" STREQUAL "${text}")
    file(WRITE ${EMBED_OUTPUT} "${text}")
  endif()
  return()
endif()

set(VORLINK_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vorlink_embed_files target)
  cmake_parse_arguments(E "" "DIR;HEADER;NAMESPACE" "FILES" ${ARGN})
  if(E_FILES)
    set(inputs ${E_FILES})
    string(REPLACE ";" "|" joined "${E_FILES}")
    set(source_args -DEMBED_FILES=${joined})
    set(what "${E_FILES}")
  else()
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS LIST_DIRECTORIES false ${E_DIR}/*)
    set(source_args -DEMBED_DIR=${E_DIR})
    set(what "the files under ${E_DIR}")
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded_files.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} ${source_args} -DEMBED_OUTPUT=${output} -DEMBED_HEADER=${E_HEADER}
            -DEMBED_NAMESPACE=${E_NAMESPACE} -P ${VORLINK_EMBED_SCRIPT}
    DEPENDS ${inputs} ${VORLINK_EMBED_SCRIPT}
    COMMENT "Embedding ${what}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
