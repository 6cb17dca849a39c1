# cmake -DSRC=<file> -DDST=<file> -P CopyFileIfMissing.cmake
# A station's own settings file is never overwritten by a build.
if(NOT EXISTS "${DST}")
  get_filename_component(_dir "${DST}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  file(COPY_FILE "${SRC}" "${DST}")
endif()
