# vorlink_add_windows_resources(TARGET)
# Compiles resources/vorlink.rc (icon, manifest, version information) with
# windres and links it into TARGET. No RC language is enabled: the object is
# made by a custom command in the calling folder.
function(vorlink_add_windows_resources target)
  set(dir ${VORLINK_SOURCE_ROOT}/resources)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_RC_COMPILER} -c 65001 -O coff -I ${dir} -i ${dir}/vorlink.rc -o ${object}
    DEPENDS ${dir}/vorlink.rc ${dir}/vorlink.manifest ${dir}/vorlink.ico
    COMMENT "Compiling the Windows resources for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${object})
endfunction()
