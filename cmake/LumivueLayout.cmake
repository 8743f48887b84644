# The build tree mirrors the installed program folder, so the viewer runs in place:
#   <dir>/lumivue, zphelper, libqimagemill.so.*, plugins/imageformats/, setting/, skin/,
#   language/, share/color/icc/, fonts/
include(GNUInstallDirs)

set(LV_OUT_DIR "${CMAKE_BINARY_DIR}/bin")
set(LV_PLUGIN_OUT_DIR "${LV_OUT_DIR}/plugins/imageformats")
set(LV_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/lumivue")
set(LV_PLUGIN_INSTALL_DIR "${LV_INSTALL_DIR}/plugins/imageformats")

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${LV_OUT_DIR}")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${LV_OUT_DIR}")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")

# Everything of ours finds its libraries beside itself, in the build tree and installed.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_SKIP_BUILD_RPATH OFF)
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN")

function(lv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# A Qt image-format plug-in of ours: built into and installed under plugins/imageformats.
function(lv_imageformat_plugin target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${LV_PLUGIN_OUT_DIR}"
    INSTALL_RPATH "$ORIGIN/../.."
    BUILD_RPATH "$ORIGIN/../..")
  install(TARGETS ${target} LIBRARY DESTINATION "${LV_PLUGIN_INSTALL_DIR}")
endfunction()

# Copies data files into the program folder of the build tree and installs them alike.
function(lv_program_data subdir)
  foreach(f IN LISTS ARGN)
    get_filename_component(name "${f}" NAME)
    configure_file("${f}" "${LV_OUT_DIR}/${subdir}/${name}" COPYONLY)
    install(FILES "${f}" DESTINATION "${LV_INSTALL_DIR}/${subdir}")
  endforeach()
endfunction()
