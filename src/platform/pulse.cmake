# The shared PulseAudio connections used by the audio and detection layers.
pkg_check_modules(LIBPULSE REQUIRED IMPORTED_TARGET libpulse)
velka_module(velka_platform_pulse
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pulse/pulse_connection.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pulse/pulse_caller_connection.cpp
  LIBS velka_base PkgConfig::LIBPULSE)
