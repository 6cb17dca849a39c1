# cmake -DSRC=<folder> -DDST=<folder> [-DSKIP=<sub-folder>] -P CopyMissing.cmake
# Copies the files of SRC into DST, keeping sub-folders, but only those missing in
# DST: print templates a user has changed in the program folder stay as they are.
file(GLOB_RECURSE _files RELATIVE "${SRC}" "${SRC}/*")
foreach(_f IN LISTS _files)
  if(SKIP AND _f MATCHES "^${SKIP}/")
    continue()
  endif()
  if(NOT EXISTS "${DST}/${_f}")
    get_filename_component(_dir "${DST}/${_f}" DIRECTORY)
    file(MAKE_DIRECTORY "${_dir}")
    file(COPY "${SRC}/${_f}" DESTINATION "${_dir}")
  endif()
endforeach()
