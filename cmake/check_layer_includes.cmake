# Fails when a file of FOLDER (the layer LAYER) includes a header of a layer above it:
# LAYERS names them all, ALLOWED the layer and those below (both comma-separated).
# Run by the build as cmake -P; writes STAMP when all is well.
cmake_minimum_required(VERSION 3.20)

string(REPLACE "," ";" layers "${LAYERS}")
string(REPLACE "," ";" allowed "${ALLOWED}")
file(GLOB files ${FOLDER}/*.cpp ${FOLDER}/*.h)
set(found "")
foreach(file IN LISTS files)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([a-z_]+)/.*$" "\\1" folder "${line}")
    if(folder IN_LIST layers AND NOT folder IN_LIST allowed)
      string(STRIP "${line}" line)
      string(REPLACE "${FOLDER}/" "src/${LAYER}/" name "${file}")
      string(APPEND found "\n  ${name}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  string(REPLACE ";" ", " allowed "${allowed}")
  message(FATAL_ERROR "src/${LAYER}/ includes from a layer above it (it may include from "
                      "${allowed}):${found}")
endif()
get_filename_component(stamp_folder ${STAMP} DIRECTORY)
file(MAKE_DIRECTORY ${stamp_folder})
file(TOUCH ${STAMP})
