# The program's layers: one static library per folder of src/, named duoscan_<folder>,
# given lowest first. Each links only the one below it, and the files of a folder may
# include only the headers of their own folder and of those below: a build step checks
# that, so an include that runs upward fails the build where it is written.

function(duoscan_layers)
  set(below "")
  set(allowed "")
  set(all_sources "")
  foreach(layer IN LISTS ARGN)
    list(APPEND allowed ${layer})
    set(folder ${PROJECT_SOURCE_DIR}/src/${layer})
    # Per folder, so that a file added to a folder is part of its layer without an edit here.
    file(GLOB files CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    set(sources ${files})
    list(FILTER sources EXCLUDE REGEX "_test(_support)?\\.(cpp|h)$")
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    list(APPEND all_sources ${compiled})

    # The check reads every file of the folder, the tests and their support included.
    set(stamp ${PROJECT_BINARY_DIR}/layers/${layer}.checked)
    string(REPLACE ";" "," allowed_text "${allowed}")
    string(REPLACE ";" "," layers_text "${ARGN}")
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} -DALLOWED=${allowed_text}
              -DLAYERS=${layers_text} -DFOLDER=${folder} -DSTAMP=${stamp}
              -P ${PROJECT_SOURCE_DIR}/cmake/check_layer_includes.cmake
      DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_layer_includes.cmake
      COMMENT "Checking that src/${layer}/ includes nothing from above it"
      VERBATIM)

    add_library(duoscan_${layer} STATIC ${sources} ${stamp})
    target_include_directories(duoscan_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    if(below)
      target_link_libraries(duoscan_${layer} PUBLIC duoscan_${below})
    endif()
    set(below ${layer})
  endforeach()
  # Every product source but main.cpp, for the builds that make one library of them all.
  set(DUOSCAN_SOURCES ${all_sources} PARENT_SCOPE)
  set(DUOSCAN_LAYERS ${ARGN} PARENT_SCOPE)
endfunction()
