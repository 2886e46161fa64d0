# The layers of the program, lowest first. A folder may include from its own
# layer and those below it, never from above: core and link build and test
# without a display, the device windows without the shell.
# Each entry: folder|what it may include (folders, or "platform" for all of it).
set(KALDER_LAYERS
  "platform|platform"
  "link|platform/rtl platform/win platform/comm platform/tapi link"
  "core|platform/rtl platform/win platform/comm platform/tapi link core"
  "ui|platform link core ui"
  "windows|platform link core ui windows"
  "supervision|platform link core ui windows supervision"
  "desktop|platform desktop"
  "shell|platform link core ui windows supervision desktop shell")

# The libraries each library may link (besides Qt, system and its own layer).
set(KALDER_LINKS
  "kalder_link|kalder_rtl kalder_win kalder_comm kalder_tapi"
  "kalder_core|kalder_rtl kalder_win kalder_comm kalder_tapi kalder_link")
