# camera_sensor_catalog(<template> <output>): writes what a host knows of every plug-in of the
# list of sensors (cmake/CameraSensors.cmake) into the C++ header <output> from <template>, after
# checking that each entry is whole: the slots it fills are slots of the host's table and among
# its exports, it fills both
# exposure slots exactly when it has exposures, and a plug-in with exposures has an analog gain
# encoding and a register map.

# A C++ expression for a list of names: an array in namespace listed, or an empty span.
function(_camera_sensor_names out_expr out_arrays sensor kind)
  set(names ${ARGN})
  if(NOT names)
    set(${out_expr} "{}" PARENT_SCOPE)
    return()
  endif()
  list(JOIN names "\", \"" joined)
  set(joined "\"${joined}\"")
  set(${out_arrays} "${${out_arrays}}inline constexpr std::string_view ${sensor}_${kind}[] = {${joined}};\n"
      PARENT_SCOPE)
  set(${out_expr} "listed::${sensor}_${kind}" PARENT_SCOPE)
endfunction()

function(_camera_sensor_check sensor)
  set(exports ${CAMERA_SENSOR_${sensor}_EXPORTS})
  if(NOT "GetSensorLibraryAPIs" IN_LIST exports)
    message(FATAL_ERROR "sensor ${sensor}: its exports lack GetSensorLibraryAPIs")
  endif()
  set(table_slots CalculateExposure FillExposureSettings FillAutoWhiteBalanceSettings StatsParse
                  UpdateMaxAnalogGain)
  foreach(slot IN LISTS CAMERA_SENSOR_${sensor}_SLOTS)
    if(NOT slot IN_LIST table_slots)
      message(FATAL_ERROR "sensor ${sensor}: ${slot} is not a slot of the host's table")
    endif()
    if(NOT slot IN_LIST exports)
      message(FATAL_ERROR "sensor ${sensor}: slot ${slot} is not among its exports")
    endif()
  endforeach()
  set(exposure_slots 0)
  foreach(slot CalculateExposure FillExposureSettings)
    if(slot IN_LIST CAMERA_SENSOR_${sensor}_SLOTS)
      math(EXPR exposure_slots "${exposure_slots} + 1")
    endif()
  endforeach()
  if(CAMERA_SENSOR_${sensor}_EXPOSURES GREATER 0)
    list(LENGTH CAMERA_SENSOR_${sensor}_ANALOG_GAIN analog_fields)
    if(NOT exposure_slots EQUAL 2 OR NOT analog_fields EQUAL 6
       OR NOT CAMERA_SENSOR_${sensor}_REGISTERS OR CAMERA_SENSOR_${sensor}_MOST_WRITES EQUAL 0)
      message(FATAL_ERROR "sensor ${sensor}: a plug-in with exposures fills both exposure slots "
                          "and has MOST_WRITES, REGISTERS and a six-field ANALOG_GAIN")
    endif()
  elseif(NOT exposure_slots EQUAL 0)
    message(FATAL_ERROR "sensor ${sensor}: exposure slots without EXPOSURES")
  endif()
endfunction()

# The analog gain encoding as a C++ initialiser.
function(_camera_sensor_analog_gain out sensor)
  set(fields ${CAMERA_SENSOR_${sensor}_ANALOG_GAIN})
  if(NOT fields)
    set(${out} "{}" PARENT_SCOPE)
    return()
  endif()
  list(GET fields 0 model)
  list(GET fields 1 bytes)
  list(GET fields 2 base)
  list(GET fields 3 first)
  list(GET fields 4 last)
  list(GET fields 5 reported)
  if(model STREQUAL "reciprocal")
    set(model AnalogGainModel::Reciprocal)
  elseif(model STREQUAL "linear")
    set(model AnalogGainModel::Linear)
  else()
    message(FATAL_ERROR "sensor ${sensor}: analog gain model ${model} is not reciprocal or linear")
  endif()
  if(reported STREQUAL "reported")
    set(reported true)
  elseif(reported STREQUAL "modelled")
    set(reported false)
  else()
    message(FATAL_ERROR "sensor ${sensor}: analog gain ${reported} is not reported or modelled")
  endif()
  if(NOT bytes MATCHES "^[12]$")
    message(FATAL_ERROR "sensor ${sensor}: an analog gain register is 1 or 2 bytes wide")
  endif()
  set(${out} "{${model}, ${bytes}, ${base}.0, ${first}, ${last}, ${reported}}" PARENT_SCOPE)
endfunction()

function(camera_sensor_catalog template output)
  set(CAMERA_SENSOR_NAME_ARRAYS "")
  set(CAMERA_SENSOR_ROWS "")
  foreach(sensor IN LISTS CAMERA_SENSORS)
    _camera_sensor_check(${sensor})
    _camera_sensor_names(exports CAMERA_SENSOR_NAME_ARRAYS ${sensor} exports
                         ${CAMERA_SENSOR_${sensor}_EXPORTS})
    _camera_sensor_names(slots CAMERA_SENSOR_NAME_ARRAYS ${sensor} slots
                         ${CAMERA_SENSOR_${sensor}_SLOTS})
    _camera_sensor_names(registers CAMERA_SENSOR_NAME_ARRAYS ${sensor} registers
                         ${CAMERA_SENSOR_${sensor}_REGISTERS})
    _camera_sensor_analog_gain(analog ${sensor})
    string(APPEND CAMERA_SENSOR_ROWS
      "    {\"${sensor}\", ${exports}, ${slots}, ${CAMERA_SENSOR_${sensor}_EXPOSURES}, "
      "${CAMERA_SENSOR_${sensor}_MOST_WRITES}, ${registers}, ${analog}, "
      "${CAMERA_SENSOR_${sensor}_DIGITAL_GAIN}},\n")
  endforeach()
  configure_file(${template} ${output} @ONLY)
endfunction()
