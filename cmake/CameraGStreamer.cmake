# GStreamer for the deflicker element and its tests, found through pkg-config.
#
# Natively the system's pkg-config answers. In the aarch64 cross build the toolchain file names
# Debian's cross pkg-config (aarch64-linux-gnu-pkg-config, package pkgconf:arm64), which reads
# the .pc files of the arm64 multiarch packages; the native one never answers for the target.
# Debian's libgstreamer-plugins-base1.0-dev cannot be installed for two architectures at once,
# so for the target the video library comes from its runtime package
# (libgstreamer-plugins-base1.0-0:arm64) with the native package's headers, which hold nothing
# architecture-specific for the video library and are of the same version.
#
# CAMERA_BUILD_GSTREAMER: AUTO (build the element when GStreamer is found), ON (fail without
# it), OFF. Sets CAMERA_GSTREAMER_FOUND and, when found, the interface targets
# camera::gstreamer (core, base and video libraries) and camera::gstreamer_check (GstHarness).

set(CAMERA_BUILD_GSTREAMER AUTO CACHE STRING "Build the GStreamer element: AUTO, ON or OFF")
set_property(CACHE CAMERA_BUILD_GSTREAMER PROPERTY STRINGS AUTO ON OFF)
set(CAMERA_GSTREAMER_FOUND OFF)

# An interface target from pkg-config results: the include folders as system headers, so that
# our warnings stay on our code. The target's multiarch include folder (which libunwind's .pc
# file adds for the target) holds the arm64 C library's headers: the cross compiler's own must
# stay the only ones.
function(camera_gstreamer_interface target prefix)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(include_dirs ${${prefix}_INCLUDE_DIRS})
  if(CMAKE_CROSSCOMPILING)
    list(REMOVE_ITEM include_dirs /usr/include/${CMAKE_LIBRARY_ARCHITECTURE})
  endif()
  target_include_directories(${target} SYSTEM INTERFACE ${include_dirs})
  target_compile_options(${target} INTERFACE ${${prefix}_CFLAGS_OTHER})
  target_link_libraries(${target} INTERFACE ${${prefix}_LDFLAGS})
endfunction()

# The target's video library when no .pc file of it exists for the target (see above).
function(camera_gstreamer_cross_video out_var)
  set(${out_var} "" PARENT_SCOPE)
  find_file(CAMERA_GST_VIDEO_HEADER gst/video/video.h
    PATHS ${CAMERA_GST_INCLUDE_DIRS} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  set(library /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libgstvideo-1.0.so.0)
  if(CAMERA_GST_VIDEO_HEADER AND EXISTS ${library})
    set(${out_var} ${library} PARENT_SCOPE)
  endif()
endfunction()

function(camera_find_gstreamer)
  if(CAMERA_BUILD_GSTREAMER STREQUAL "OFF")
    return()
  endif()
  if(CMAKE_CROSSCOMPILING AND NOT EXISTS "${PKG_CONFIG_EXECUTABLE}")
    message(STATUS "GStreamer element: no pkg-config for the target (${PKG_CONFIG_EXECUTABLE})")
    return()
  endif()
  find_package(PkgConfig QUIET)
  if(NOT PKG_CONFIG_FOUND)
    return()
  endif()
  pkg_check_modules(CAMERA_GST QUIET gstreamer-1.0>=1.20 gstreamer-base-1.0)
  pkg_check_modules(CAMERA_GST_VIDEO QUIET gstreamer-video-1.0>=1.20)
  pkg_check_modules(CAMERA_GST_CHECK QUIET gstreamer-check-1.0>=1.20)
  if(NOT CAMERA_GST_FOUND)
    message(STATUS "GStreamer element: GStreamer development files not found")
    return()
  endif()
  set(video_library "")
  if(NOT CAMERA_GST_VIDEO_FOUND)
    if(CMAKE_CROSSCOMPILING)
      camera_gstreamer_cross_video(video_library)
    endif()
    if(NOT video_library)
      message(STATUS "GStreamer element: gstreamer-video-1.0 not found")
      return()
    endif()
  endif()

  camera_gstreamer_interface(camera::gstreamer CAMERA_GST)
  if(CAMERA_GST_VIDEO_FOUND)
    camera_gstreamer_interface(camera_gstreamer_video CAMERA_GST_VIDEO)
    target_link_libraries(camera::gstreamer INTERFACE camera_gstreamer_video)
  else()
    target_link_libraries(camera::gstreamer INTERFACE ${video_library})
  endif()
  if(CAMERA_GST_CHECK_FOUND)
    camera_gstreamer_interface(camera::gstreamer_check CAMERA_GST_CHECK)
  endif()
  message(STATUS "GStreamer element: GStreamer ${CAMERA_GST_gstreamer-1.0_VERSION}"
                 " (video: ${CAMERA_GST_VIDEO_VERSION}${video_library})")
  set(CAMERA_GSTREAMER_FOUND ON PARENT_SCOPE)
endfunction()

camera_find_gstreamer()
if(CAMERA_BUILD_GSTREAMER STREQUAL "ON" AND NOT CAMERA_GSTREAMER_FOUND)
  message(FATAL_ERROR "CAMERA_BUILD_GSTREAMER is ON but GStreamer was not found "
                      "(scripts/install-deps.sh installs it)")
endif()
