# The modules of src/, lowest first. Each entry "module:others" names the modules whose headers the
# module may include besides its own; the build fails on an #include "x/..." of any other module
# (tools/layer-check). The GTK backend, framework/gtk/, is included only inside itself and by the
# desktop program's entry point, src/lib/main.cpp. ARCHITECTURE.md describes the modules.
set(VELKA_LAYERS
    "base:"
    "framework:base"
    "platform:base"
    "system_audio:platform base"
    "recording:system_audio platform framework base"
    "recording_opus:recording framework base"
    "meeting_detector:platform framework base"
    "activity_store:framework base"
    "assistant:activity_store framework base"
    "lib:assistant activity_store meeting_detector recording_opus recording system_audio platform framework base config")
set(VELKA_GTK_INCLUDERS framework/gtk lib/main.cpp)
