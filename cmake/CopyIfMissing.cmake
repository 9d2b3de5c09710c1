# cmake -DSRC=... -DDST=... -P CopyIfMissing.cmake
# Copies a file or a folder's files, keeping whatever already exists at the
# destination (a user's saved settings or refreshed statistics stay).
# Relative paths are taken from the working directory.
get_filename_component(SRC "${SRC}" ABSOLUTE)
get_filename_component(DST "${DST}" ABSOLUTE)
if(IS_DIRECTORY "${SRC}")
  file(GLOB_RECURSE entries RELATIVE "${SRC}" "${SRC}/*")
  foreach(entry IN LISTS entries)
    if(NOT EXISTS "${DST}/${entry}")
      get_filename_component(dir "${DST}/${entry}" DIRECTORY)
      file(MAKE_DIRECTORY "${dir}")
      file(COPY_FILE "${SRC}/${entry}" "${DST}/${entry}")
    endif()
  endforeach()
elseif(NOT EXISTS "${DST}")
  get_filename_component(dir "${DST}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SRC}" "${DST}")
endif()
