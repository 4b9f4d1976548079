# Arbitrary bytes as an update server reply and as "updatetime.config".
zova_fuzz_target(fuzz_update_reply ${CMAKE_CURRENT_LIST_DIR}/update_reply_fuzz.cpp zova_update)
