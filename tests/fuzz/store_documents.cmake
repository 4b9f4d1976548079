# Feeds arbitrary bytes to every document loader of the store (profiles, profile list, macro
# library, shooting patterns, light lists).
zova_fuzz_target(fuzz_store_documents ${CMAKE_CURRENT_LIST_DIR}/store_documents_fuzz.cpp zova_store)
