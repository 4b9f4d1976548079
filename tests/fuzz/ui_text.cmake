# Names, image descriptions, style sheets, skin lists and language files of the windowing layer.
zova_fuzz_target(fuzz_ui_text ${CMAKE_CURRENT_LIST_DIR}/ui_text_fuzz.cpp zova_ui)
