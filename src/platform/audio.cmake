# Microphone input and loopback capture: the interfaces with their PulseAudio backends, and the
# scripted backends that tests use.
velka_module(velka_platform_audio
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_input.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pulse/pulse_queries.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pulse/pulse_record_stream.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pulse/pulse_audio_input.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pulse/pulse_loopback.cpp
  LIBS velka_platform_pulse velka_base fmt::fmt Threads::Threads)
velka_module(velka_platform_audio_fake
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake/fake_audio_input.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fake/fake_loopback.cpp
  LIBS velka_platform_audio)
