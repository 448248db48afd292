# add_camera_library(<name> SOURCES ... EXPORTS ... [LINK ...] [OUTPUT_NAME ...]
#                    [PUBLIC_HEADER_DIRS ...] [INSTALL_DIR ...])
#
# Builds one deliverable shared library the way a guest in a foreign process must be built:
# hidden visibility, no exceptions, no RTTI, no C++ runtime (linked by the C driver), and a
# version script that exports exactly the listed C symbols. It also registers a test that reads
# the built library's dynamic section and symbol table back and compares them with EXPORTS.
# PUBLIC_HEADER_DIRS hold the headers whose types make the library's ABI; by default the
# include/ folder beside the calling CMakeLists.txt. INSTALL_DIR is where the library is
# installed; by default the ordinary library folder.

include(GNUInstallDirs)

set(CAMERA_LIBRARY_VERSION ${PROJECT_VERSION})
# Sensor plug-ins are installed apart from ordinary libraries: the camera host scans this
# directory for libsensor_<name>.so.
set(CAMERA_SENSOR_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/camera-sensors)
set(CAMERA_LIBRARY_SOVERSION ${PROJECT_VERSION_MAJOR})

function(add_camera_library name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;INSTALL_DIR" "SOURCES;EXPORTS;LINK;PUBLIC_HEADER_DIRS"
                        ${ARGN})
  if(NOT ARG_PUBLIC_HEADER_DIRS)
    set(ARG_PUBLIC_HEADER_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  if(NOT ARG_INSTALL_DIR)
    set(ARG_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR})
  endif()
  add_library(${name} SHARED ${ARG_SOURCES})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()

  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
  list(JOIN ARG_EXPORTS ";\n    " export_lines)
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n    ${export_lines};\n  local:\n    *;\n};\n")

  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    VERSION ${CAMERA_LIBRARY_VERSION}
    SOVERSION ${CAMERA_LIBRARY_SOVERSION}
    LINKER_LANGUAGE C
    LINK_DEPENDS ${script})
  target_compile_options(${name} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>)
  target_link_options(${name} PRIVATE -Wl,--as-needed -Wl,--version-script=${script} -static-libgcc)
  # Any stray reference to the C++ runtime must fail the link, not the integrator's dlopen.
  # clang leaves sanitizer runtimes to the executable, so the check only holds without them there.
  if(NOT (CAMERA_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  if(ARG_LINK)
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
  endif()

  install(TARGETS ${name} LIBRARY DESTINATION ${ARG_INSTALL_DIR} COMPONENT runtime)

  if(CAMERA_BUILD_TESTS)
    add_test(NAME ${name}.exports
      COMMAND ${CMAKE_COMMAND}
        -DLIBRARY=$<TARGET_FILE:${name}>
        "-DEXPECTED_EXPORTS=${ARG_EXPORTS}"  # quoted: unquoted, the list splits into arguments
        -DSANITIZED=${CAMERA_SANITIZE}
        -DREADELF=${CAMERA_READELF}
        -P ${PROJECT_SOURCE_DIR}/cmake/CheckLibraryExports.cmake)
    set_tests_properties(${name}.exports PROPERTIES LABELS "abi")
    # Record layouts, exports and signatures against the committed baseline of the target build.
    # Only types of the public headers count: the instance records behind opaque pointers are
    # the library's own business.
    set(header_args "")
    foreach(dir IN LISTS ARG_PUBLIC_HEADER_DIRS)
      list(APPEND header_args --hd2 ${dir})
    endforeach()
    list(JOIN ARG_PUBLIC_HEADER_DIRS "\n" header_lines)
    file(WRITE ${CMAKE_BINARY_DIR}/abi/lib${name}.headers "${header_lines}\n")
    set(baseline ${PROJECT_SOURCE_DIR}/abi/lib${name}.abi)
    if(CMAKE_CROSSCOMPILING AND CAMERA_ABIDIFF AND EXISTS ${baseline})
      add_test(NAME ${name}.abi
        COMMAND ${CAMERA_ABIDIFF} --no-show-locs --drop-private-types ${header_args}
                ${baseline} $<TARGET_FILE:${name}>)
      set_tests_properties(${name}.abi PROPERTIES LABELS "abi")
    endif()
  endif()
endfunction()

# add_sensor_plugin(<sensor> SOURCES ... [LINK ...])
#
# The camera-host plug-in sensor_<sensor> from the one plug-in layout: sources under src/, the
# public header include/sensor_<sensor>.h, which builds on the host records of sensors/common.
# Its exports are those the list of sensors gives it (cmake/CameraSensors.cmake).
# The plug-in's internals come from sensor_common, and it installs into the folder the camera
# host scans. sensor_<sensor>_headers carries the public headers alone, for host code that loads
# the plug-in by file name instead of linking it.
function(add_sensor_plugin sensor)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  if(NOT sensor IN_LIST CAMERA_SENSORS)
    message(FATAL_ERROR "sensor ${sensor} is not in the list of sensors (cmake/CameraSensors.cmake)")
  endif()
  set(headers sensor_${sensor}_headers)
  add_library(${headers} INTERFACE)
  target_include_directories(${headers} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${headers} INTERFACE sensor_records)
  get_target_property(record_dirs sensor_records INTERFACE_INCLUDE_DIRECTORIES)

  add_camera_library(sensor_${sensor}
    SOURCES ${ARG_SOURCES}
    EXPORTS ${CAMERA_SENSOR_${sensor}_EXPORTS}
    LINK sensor_common ${ARG_LINK}
    PUBLIC_HEADER_DIRS ${record_dirs} ${CMAKE_CURRENT_SOURCE_DIR}/include
    INSTALL_DIR ${CAMERA_SENSOR_PLUGIN_DIR})
  target_link_libraries(sensor_${sensor} PUBLIC ${headers})
endfunction()

find_program(CAMERA_ABIDIFF abidiff)
find_program(CAMERA_READELF NAMES readelf ${CMAKE_CXX_COMPILER_TARGET}-readelf REQUIRED)
