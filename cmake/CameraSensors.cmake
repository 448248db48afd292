# The sensor plug-ins: the one list that the build, the tests, the fuzz targets, the tools and the
# scripts take theirs from, with what each plug-in offers beside it. Each name <sensor> has its
# folder sensors/<sensor>/, builds the target and library sensor_<sensor> (libsensor_<sensor>.so,
# the file name the camera host loads) and has the fuzz target <sensor>. What a host knows of the
# plug-ins (tests, fuzz targets, camera-host, behaviour-check) is generated from here into
# camera_sensors.h (sensors/common/host/camera_sensors.h.in).
#
# camera_sensor(<sensor>
#   EXPORTS <symbol>...        the library's dynamic symbols, exactly
#   SLOTS <slot>...            the table slots GetSensorLibraryAPIs fills with a function; the
#                              exposure slots it does not fill it sets to null, the others it
#                              leaves to the host
#   [EXPOSURES <n>]            exposures one request may carry (1 to 3; 0 without exposure control)
#   [MOST_WRITES <n>]          most register writes one FillExposureSettings generates
#   [REGISTERS <field>...]     the ExposureRegisterInfo addresses FillExposureSettings reads
#   [ANALOG_GAIN <model> <bytes> <base> <first-code> <last-code> <reported|modelled>]
#                              the analog gain register: <bytes> wide at analogGainAddress; model
#                              reciprocal: a code c stands for base / (base - c), codes above the
#                              last read as the last; linear: c stands for c / base. reported: the
#                              plug-in reports the real gain of the code it chose (analogRealGain);
#                              modelled: it does not, and the code's gain is the host's model
#   [DIGITAL_GAIN <fraction-bits>])
#                              a sensor digital gain register pair at digitalGainAddress, fixed
#                              point with <fraction-bits> fraction bits
macro(camera_sensor sensor)
  cmake_parse_arguments(_camera_sensor "" "EXPOSURES;MOST_WRITES;DIGITAL_GAIN"
                        "EXPORTS;SLOTS;REGISTERS;ANALOG_GAIN" ${ARGN})
  list(APPEND CAMERA_SENSORS ${sensor})
  set(CAMERA_SENSOR_${sensor}_EXPORTS ${_camera_sensor_EXPORTS})
  set(CAMERA_SENSOR_${sensor}_SLOTS ${_camera_sensor_SLOTS})
  set(CAMERA_SENSOR_${sensor}_EXPOSURES 0)
  if(DEFINED _camera_sensor_EXPOSURES)
    set(CAMERA_SENSOR_${sensor}_EXPOSURES ${_camera_sensor_EXPOSURES})
    list(APPEND CAMERA_EXPOSURE_SENSORS ${sensor})
  endif()
  set(CAMERA_SENSOR_${sensor}_MOST_WRITES 0)
  if(DEFINED _camera_sensor_MOST_WRITES)
    set(CAMERA_SENSOR_${sensor}_MOST_WRITES ${_camera_sensor_MOST_WRITES})
  endif()
  set(CAMERA_SENSOR_${sensor}_REGISTERS ${_camera_sensor_REGISTERS})
  set(CAMERA_SENSOR_${sensor}_ANALOG_GAIN ${_camera_sensor_ANALOG_GAIN})
  set(CAMERA_SENSOR_${sensor}_DIGITAL_GAIN 0)
  if(DEFINED _camera_sensor_DIGITAL_GAIN)
    set(CAMERA_SENSOR_${sensor}_DIGITAL_GAIN ${_camera_sensor_DIGITAL_GAIN})
  endif()
endmacro()

set(CAMERA_SENSORS "")
# The plug-ins whose table offers exposure control (CalculateExposure, FillExposureSettings).
set(CAMERA_EXPOSURE_SENSORS "")

camera_sensor(imx586
  EXPORTS GetSensorLibraryAPIs CalculateExposure FillExposureSettings FillAutoWhiteBalanceSettings
          StatsParse UpdateMaxAnalogGain GetLineCount VerifyAnalogGain
  SLOTS CalculateExposure FillExposureSettings FillAutoWhiteBalanceSettings StatsParse
        UpdateMaxAnalogGain
  EXPOSURES 3
  MOST_WRITES 21
  REGISTERS frameLengthLinesAddress exposureAddress secondExposureAddress analogGainAddress
            secondAnalogGainAddress digitalGainAddress
  ANALOG_GAIN reciprocal 2 1024 0 1008 reported
  DIGITAL_GAIN 8)

camera_sensor(imx219
  EXPORTS GetSensorLibraryAPIs CalculateExposure FillExposureSettings
  SLOTS CalculateExposure FillExposureSettings
  EXPOSURES 1
  MOST_WRITES 7
  REGISTERS frameLengthLinesAddress exposureAddress analogGainAddress digitalGainAddress
  ANALOG_GAIN reciprocal 1 256 0 246 reported
  DIGITAL_GAIN 8)

# The gain code is the total gain in 1/16 steps; the plug-in reports a sensor part of 1, 2 or 3
# and leaves the rest to the ISP, so the code's gain is the linear model alone.
camera_sensor(ov2685
  EXPORTS GetSensorLibraryAPIs CalculateExposure FillExposureSettings
  SLOTS CalculateExposure FillExposureSettings
  EXPOSURES 1
  MOST_WRITES 7
  REGISTERS frameLengthLinesAddress exposureAddress analogGainAddress
  ANALOG_GAIN linear 2 16 16 248 modelled)

camera_sensor(lt7911uxc
  EXPORTS GetSensorLibraryAPIs
  SLOTS "")

# Run as a script, prints one of the lists on one line, names separated by spaces:
#   cmake -DLIST=CAMERA_SENSORS -P cmake/CameraSensors.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT LIST MATCHES "^CAMERA_(EXPOSURE_)?SENSORS$")
    message(FATAL_ERROR "LIST must be CAMERA_SENSORS or CAMERA_EXPOSURE_SENSORS")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${${LIST}})
endif()
