# Meeting detection's view of the system: capture sessions (PulseAudio), processes (/proc) and
# windows (X11 through XCB), and their scripted test backends.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
velka_module(velka_platform_detection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pulse/pulse_capture_sessions.cpp
          ${CMAKE_CURRENT_LIST_DIR}/linux/proc_processes.cpp
          ${CMAKE_CURRENT_LIST_DIR}/linux/x11_windows.cpp
  LIBS velka_platform_pulse PkgConfig::XCB)

velka_module(velka_platform_detection_fake
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake/scripted_detection.cpp)
