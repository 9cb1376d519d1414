# Installs the built tree into STAGE_DIR/prefix and builds its Debian package into
# STAGE_DIR/deb. Run as: cmake -DBUILD_DIR= -DSTAGE_DIR= -DCPACK_COMMAND= -P stage.cmake
file(REMOVE_RECURSE "${STAGE_DIR}")
file(MAKE_DIRECTORY "${STAGE_DIR}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE_DIR}/prefix")
run("${CPACK_COMMAND}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${STAGE_DIR}/deb")
