# Arbitrary device replies to every read command of the command channel.
zova_fuzz_target(fuzz_command_channel ${CMAKE_CURRENT_LIST_DIR}/command_channel_fuzz.cpp zova_device zova_sim)
