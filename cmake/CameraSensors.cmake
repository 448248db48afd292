# The sensor plug-ins: the one list that the build, the tests, the fuzz targets and the scripts
# take theirs from. Each name <sensor> has its folder sensors/<sensor>/, builds the target and
# library sensor_<sensor> (libsensor_<sensor>.so, the file name the camera host loads) and has
# the fuzz target <sensor>.
set(CAMERA_SENSORS imx586 imx219 ov2685 lt7911uxc)

# The plug-ins whose table offers exposure control (CalculateExposure, FillExposureSettings).
set(CAMERA_EXPOSURE_SENSORS imx586 imx219 ov2685)

# Run as a script, prints one of the lists on one line, names separated by spaces:
#   cmake -DLIST=CAMERA_SENSORS -P cmake/CameraSensors.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT LIST MATCHES "^CAMERA_(EXPOSURE_)?SENSORS$")
    message(FATAL_ERROR "LIST must be CAMERA_SENSORS or CAMERA_EXPOSURE_SENSORS")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${${LIST}})
endif()
